#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Recognises the messages a bench client can receive, so that the bytes of
// one arrival can be taken apart exactly: user names are "u" + five digits,
// the server name and message of the day are known, and every chat line the
// bench sends has one fixed length with its sequence number at a fixed place.
class WireScanner
{
public:
    enum class Kind { Message, UserList, Joined, Welcome, Msgday, CapsAnswer };
    enum class Result {
        Whole,   // a whole message of `length` bytes starts here
        Partial, // the bytes are the start of a message and end too early
        Unknown, // not a message a bench client expects
    };
    struct Hit
    {
        Result result = Result::Unknown;
        Kind kind = Kind::Message;
        size_t length = 0;
        int name = -1;     // user index for Message, UserList and Joined
        uint64_t seq = 0;  // sequence number of a chat line
    };

    WireScanner(int clients, std::string serverName, std::string motd, int lineBytes);

    Hit scan(const char *p, size_t avail) const;

    int lineBytes() const { return m_lineBytes; }

    // "u00042" for index 42.
    static std::string nameOf(int index);
    // One chat message as the bench sends it: "Message " + name + ":" + text,
    // padded to lineBytes.
    static std::string chatLine(int sender, uint64_t seq, int64_t sentNs, int lineBytes);
    // Bytes of a chat line up to and including its sequence number.
    static constexpr size_t ChatHeaderBytes = 26;

private:
    int parseName(const char *p) const;

    int m_clients;
    std::string m_welcome;
    std::string m_msgday;
    int m_lineBytes;
};
