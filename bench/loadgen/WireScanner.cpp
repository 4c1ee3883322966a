/*
 * Builds the chat lines the bench sends and takes apart the byte stream a bench client receives.
 * chatLine lays out sender, sequence number and send time at fixed offsets and pads the line to
 * one length. scan looks at the bytes at a position and returns the message kind, its byte length
 * and, where present, the sender index and sequence number. Partial tells the caller to wait for
 * more bytes, and Unknown marks bytes that fit no expected message.
 */
#include "WireScanner.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr char MessageWord[] = "Message ";
constexpr char UserListWord[] = "UserList ";
constexpr char JoinedWord[] = "Joined ";
constexpr char CapsAnswer[] = "Caps framing";
// A user name is "u" followed by five digits.
constexpr size_t NameBytes = 6;

// Compares only as many bytes as are available, so a truncated arrival that matches the start of
// the word still counts as a match; partial is set when fewer bytes than the word are present.
bool startsWith(const char *p, size_t avail, const char *word, size_t wordBytes, bool &partial)
{
    const size_t n = avail < wordBytes ? avail : wordBytes;
    if (std::memcmp(p, word, n) != 0)
        return false;
    partial = avail < wordBytes;
    return true;
}

} // namespace

WireScanner::WireScanner(int clients, std::string serverName, std::string motd, int lineBytes)
    : m_clients(clients)
    , m_welcome("Welcome " + std::move(serverName))
    , m_msgday("Msgday " + std::move(motd))
    , m_lineBytes(lineBytes)
{
}

std::string WireScanner::nameOf(int index)
{
    char name[16];
    // %05d sets a minimum width: index 42 gives "u00042", while an index above 99999 gives more
    // digits.
    std::snprintf(name, sizeof name, "u%05d", index);
    return name;
}

std::string WireScanner::chatLine(int sender, uint64_t seq, int64_t sentNs, int lineBytes)
{
    char head[96];
    // For sender 42 and seq 7 the header starts "Message u00042:L0000000007 ". The colon is at
    // byte 14, the L at byte 15 and the ten sequence digits fill bytes 16 to 25, so
    // ChatHeaderBytes is 26. The header then ends with 19 digits of nanoseconds and a blank, 47
    // bytes in all. The seq % 10^10 keeps the digit count at ten.
    const int n = std::snprintf(head, sizeof head, "Message u%05d:L%010llu %019lld ", sender,
                                static_cast<unsigned long long>(seq % 10000000000ULL),
                                static_cast<long long>(sentNs));
    std::string line(head, n > 0 ? size_t(n) : 0);
    // A line of 80 bytes gets 33 'x' of padding. A header longer than lineBytes is left whole.
    if (line.size() < size_t(lineBytes))
        line.append(size_t(lineBytes) - line.size(), 'x');
    return line;
}

int WireScanner::parseName(const char *p) const
{
    if (p[0] != 'u')
        return -1;
    int index = 0;
    // Reads exactly NameBytes bytes. The index must be below the client count: with 100 clients
    // "u00042" gives 42 and "u00150" gives -1.
    for (size_t i = 1; i < NameBytes; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        index = index * 10 + (p[i] - '0');
    }
    return index < m_clients ? index : -1;
}

WireScanner::Hit WireScanner::scan(const char *p, size_t avail) const
{
    Hit hit;
    bool partial = false;
    // The Result is Partial when fewer bytes than the expected length are available, and Whole
    // otherwise.
    auto sized = [&](Kind kind, size_t length) {
        hit.kind = kind;
        hit.length = length;
        hit.result = avail < length ? Result::Partial : Result::Whole;
        return hit;
    };

    if (startsWith(p, avail, MessageWord, sizeof MessageWord - 1, partial)) {
        // Fewer than 26 bytes leave the name and sequence unchecked. The hit is reported with the
        // full line length, so it is Partial whenever fewer than lineBytes bytes are in.
        if (avail < ChatHeaderBytes)
            return sized(Kind::Message, size_t(m_lineBytes));
        hit.name = parseName(p + 8);
        // A malformed name or separator returns the hit with Result Unknown.
        if (hit.name < 0 || p[14] != ':' || p[15] != 'L')
            return hit;
        uint64_t seq = 0;
        for (size_t i = 16; i < ChatHeaderBytes; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return hit;
            seq = seq * 10 + uint64_t(p[i] - '0');
        }
        hit.seq = seq;
        // The length is the configured lineBytes, which chatLine's padding gives every bench line.
        return sized(Kind::Message, size_t(m_lineBytes));
    }
    if (startsWith(p, avail, UserListWord, sizeof UserListWord - 1, partial)
        || startsWith(p, avail, JoinedWord, sizeof JoinedWord - 1, partial)) {
        const bool userList = p[0] == 'U';
        const size_t word = userList ? sizeof UserListWord - 1 : sizeof JoinedWord - 1;
        const Kind kind = userList ? Kind::UserList : Kind::Joined;
        // The name is checked only when all six of its bytes are present; otherwise the hit is
        // Partial at the full length.
        if (avail >= word + NameBytes) {
            hit.name = parseName(p + word);
            if (hit.name < 0)
                return hit;
        }
        return sized(kind, word + NameBytes);
    }
    struct Fixed
    {
        const std::string *text;
        Kind kind;
    };
    static const std::string caps = CapsAnswer;
    // Welcome, message of the day and the framing answer each match as a whole fixed text, or as
    // its prefix when the bytes end early.
    const Fixed fixed[] = {{&m_welcome, Kind::Welcome}, {&m_msgday, Kind::Msgday}, {&caps, Kind::CapsAnswer}};
    for (const Fixed &f : fixed) {
        const size_t n = avail < f.text->size() ? avail : f.text->size();
        if (std::memcmp(p, f.text->data(), n) == 0)
            return sized(f.kind, f.text->size());
    }
    return hit;
}
