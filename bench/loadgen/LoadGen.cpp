/*
 * Drives many loopback TCP clients against the chat server from one epoll loop, to measure how it
 * joins them and relays chat. Clients connect in batches, optionally ask for NUL framing first,
 * and must each see the full user list, welcome and message of the day; then chat lines go out at
 * a fixed rate, round the clients in turn, and every delivery is checked byte for byte. A timerfd
 * paces the sends, and each Conn is found through its index in the epoll data. m_stats points at
 * the PhaseStats being filled, so the shared parsing code counts into the current phase. run()
 * performs the phases in order and prints the report.
 */
#include "LoadGen.h"

#include "ProcStats.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Marks the send timer's epoll events; connection events carry the connection index instead, which
// never reaches this value.
constexpr uint64_t TimerId = ~uint64_t(0);
// All durations and clock readings here are nanoseconds; Ms and Sec convert to them.
constexpr int64_t Ms = 1000000;
constexpr int64_t Sec = 1000000000;
// A framed client waits this long for the server's answer before it sends
// its Join as plain text (and completes it with a lone NUL later).
constexpr int64_t CapsWaitNs = 300 * Ms;
// An unterminated framed piece longer than this is not a bench message.
constexpr size_t MaxHeldBytes = 1 << 20;
// Sent as the framing request, and the same text is expected just before the server's first NUL as
// its answer.
constexpr char CapsRequest[] = "Caps framing";

// Reads the given clock as a single nanosecond count.
int64_t clockNs(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * Sec + ts.tv_nsec;
}

// User plus system CPU of this process in microseconds; only differences taken around a phase are
// used.
int64_t selfCpuUs()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (int64_t(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000
           + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Percentile q (0..1) of the values, by nearest rank; -1 when there are none.
int64_t percentile(std::vector<int64_t> &values, double q)
{
    if (values.empty())
        return -1;
    // Nearest rank by truncation: with 10 values, q 0.5 gives rank 5 (the sixth smallest) and q
    // 0.99 gives rank 9. nth_element reorders the vector, which is why it is taken by reference.
    size_t rank = size_t(q * double(values.size()));
    // q of 1.0 would give a rank equal to the size; it is clamped to the largest value.
    if (rank >= values.size())
        rank = values.size() - 1;
    std::nth_element(values.begin(), values.begin() + long(rank), values.end());
    return values[rank];
}

double ms(int64_t ns) { return double(ns) / 1e6; }

} // namespace

void LagHistogram::add(int64_t ns)
{
    // Negative lags count as zero, so they land in the first bucket.
    if (ns < 0)
        ns = 0;
    // Each bucket spans BucketNs; a lag of 2.5 BucketNs lands in bucket 2, and anything from
    // Buckets times BucketNs on goes to the extra slot at index Buckets.
    const size_t bucket = size_t(ns / BucketNs);
    ++counts[bucket < Buckets ? bucket : Buckets];
    ++total;
    if (ns > maxNs)
        maxNs = ns;
}

int64_t LagHistogram::percentile(double q) const
{
    if (total == 0)
        return -1;
    // Walks the running count until it passes q times total and answers the upper edge of that
    // bucket, so results round up to a bucket boundary. With 100 samples and q 0.99 the rank is
    // 99, so the bucket holding the hundredth sample is reported; the overflow slot answers maxNs.
    const uint64_t rank = uint64_t(q * double(total));
    uint64_t seen = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        seen += counts[i];
        if (seen > rank)
            return i < Buckets ? int64_t(i + 1) * BucketNs : maxNs;
    }
    return maxNs;
}

LoadGen::LoadGen(const Options &options)
    : m_o(options)
    , m_scanner(options.clients, options.serverName, options.motd, options.lineBytes)
    , m_conns(size_t(options.clients))
    , m_buffer(256 * 1024)
{
    // The seen bitset has one 64-bit word per 64 clients, rounded up: 100 clients need 2 words.
    for (int i = 0; i < m_o.clients; ++i) {
        m_conns[size_t(i)].index = i;
        m_conns[size_t(i)].seen.assign(size_t((m_o.clients + 63) / 64), 0);
    }
    // Kernel receive stamps come on the realtime clock; this difference lets them be set against
    // monotonic readings.
    m_realtimeOffset = clockNs(CLOCK_REALTIME) - clockNs(CLOCK_MONOTONIC);
}

LoadGen::~LoadGen()
{
    // A descriptor of -1 means the socket was never opened or is already closed.
    for (Conn &c : m_conns) {
        if (c.fd >= 0)
            ::close(c.fd);
    }
    if (m_timer >= 0)
        ::close(m_timer);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

int64_t LoadGen::now() const
{
    return clockNs(CLOCK_MONOTONIC);
}

// ---------------------------------------------------------------- events

void LoadGen::pump(int timeoutMs)
{
    // Handles at most 512 ready descriptors per wait; the rest are reported by the next call.
    epoll_event events[512];
    const int n = epoll_wait(m_epoll, events, 512, timeoutMs);
    for (int i = 0; i < n; ++i) {
        const epoll_event &e = events[i];
        if (e.data.u64 == TimerId) {
            onSendTimer();
            continue;
        }
        Conn &c = m_conns[size_t(e.data.u64)];
        // An earlier event in the same batch may have closed this connection already.
        if (c.state == Conn::State::Closed)
            continue;
        // Any event on a connecting socket means the connect has finished, well or badly;
        // onConnected reads the outcome.
        if (c.state == Conn::State::Connecting) {
            onConnected(c);
            continue;
        }
        // Reading goes first so that data arriving together with a hangup is still parsed; a
        // hangup with readable data is then seen as the zero-length read.
        if (e.events & EPOLLIN)
            onReadable(c);
        if (c.state != Conn::State::Closed && (e.events & EPOLLOUT))
            onWritable(c);
        if (c.state != Conn::State::Closed && (e.events & (EPOLLERR | EPOLLHUP)) && !(e.events & EPOLLIN))
            closeConn(c, "error");
    }
    // No timer drives the framing deadlines, so they are checked after every wait while any are
    // open.
    if (m_capsWaiting > 0)
        checkCapsDeadlines(now());
}

bool LoadGen::runUntil(int64_t deadline, bool (LoadGen::*done)() const)
{
    for (;;) {
        if ((this->*done)())
            return true;
        // Returns false once the deadline has passed without the condition becoming true.
        const int64_t left = deadline - now();
        if (left <= 0)
            return false;
        // Remaining time in milliseconds, plus one so the wait does not end just short of the
        // deadline, capped at 100 ms: 2.5 ms left gives 3 ms.
        int timeout = int(std::min<int64_t>(left / Ms + 1, 100));
        // While framing answers are awaited the wait is kept to 5 ms, so a 300 ms deadline is
        // acted on within a few milliseconds.
        if (m_capsWaiting > 0)
            timeout = std::min(timeout, 5);
        pump(timeout);
    }
}

void LoadGen::startConnect(Conn &c)
{
    // Non-blocking, so thousands of connects can be in flight at once from the single loop.
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.fd < 0) {
        std::fprintf(stderr, "loadgen: socket: %s\n", std::strerror(errno));
        ++m_connectFailures;
        c.state = Conn::State::Closed;
        return;
    }
    const int on = 1;
    // No Nagle delay: each chat line leaves at once, which the latency figures rely on.
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (m_o.kernelTimestamps)
        setsockopt(c.fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(m_o.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EINPROGRESS is the normal answer of a non-blocking connect; completion is reported later as
    // writability.
    if (::connect(c.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 && errno != EINPROGRESS) {
        std::fprintf(stderr, "loadgen: connect: %s\n", std::strerror(errno));
        // A failed client ends Closed and is tallied as a connect failure, so the join phase can
        // still finish without it.
        ++m_connectFailures;
        ::close(c.fd);
        c.fd = -1;
        c.state = Conn::State::Closed;
        return;
    }
    epoll_event e{};
    // Writability signals that the connect has completed.
    e.events = EPOLLIN | EPOLLOUT;
    e.data.u64 = uint64_t(c.index);
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &e);
    c.state = Conn::State::Connecting;
}

void LoadGen::onConnected(Conn &c)
{
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &len);
    if (error != 0) {
        std::fprintf(stderr, "loadgen: connect %s: %s\n", WireScanner::nameOf(c.index).c_str(),
                     std::strerror(error));
        ++m_connectFailures;
        // No reason is given, so this counts only as a connect failure and not also as closed by
        // the peer.
        closeConn(c, nullptr);
        return;
    }
    epoll_event e{};
    // From now on writability is watched only while unsent output is queued.
    e.events = EPOLLIN;
    e.data.u64 = uint64_t(c.index);
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &e);
    c.state = Conn::State::Joining;
    // In framed mode the Join waits for the server's answer, for at most CapsWaitNs; the wait is
    // tallied in m_capsWaiting.
    if (m_o.framed) {
        // Ask for framing and wait a little for the answer before joining.
        std::string request(CapsRequest);
        request.push_back('\0');
        c.capsPending = true;
        c.capsDeadline = now() + CapsWaitNs;
        ++m_capsWaiting;
        sendMessage(c, request);
    } else {
        sendJoin(c);
    }
}

void LoadGen::checkCapsDeadlines(int64_t at)
{
    for (Conn &c : m_conns) {
        // Only connections that asked for framing, have not joined yet and are still open are due
        // here.
        if (c.capsPending && !c.joinSent && c.state == Conn::State::Joining && at >= c.capsDeadline) {
            // No answer in time: join in plain mode; the lone NUL follows
            // once the answer arrives.
            --m_capsWaiting;
            ++m_capsLate;
            c.plainSentBeforeCaps = true;
            sendJoin(c);
        }
    }
}

void LoadGen::sendJoin(Conn &c)
{
    // c.framed is still false after a missed deadline, so that Join goes without its NUL.
    std::string join = "Join " + WireScanner::nameOf(c.index);
    if (c.framed)
        join.push_back('\0');
    // Set before sending, so closeConn and checkCapsDeadlines no longer treat this connection as
    // waiting.
    c.joinSent = true;
    sendMessage(c, join);
}

void LoadGen::sendMessage(Conn &c, const std::string &message)
{
    if (c.state == Conn::State::Closed)
        return;
    // Output already queued must go first, so new bytes are appended behind it to keep the stream
    // in order.
    if (!c.out.empty()) {
        c.out += message;
        return;
    }
    const ssize_t n = ::send(c.fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        closeConn(c, "send failed");
        return;
    }
    // EAGAIN counts as nothing sent; the whole message is then queued.
    const size_t sent = n < 0 ? 0 : size_t(n);
    if (sent < message.size()) {
        c.out.assign(message, sent, std::string::npos);
        // A partial send queues the remainder and asks for writability to flush it.
        epoll_event e{};
        e.events = EPOLLIN | EPOLLOUT;
        e.data.u64 = uint64_t(c.index);
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &e);
    }
}

void LoadGen::onWritable(Conn &c)
{
    if (c.out.empty())
        return;
    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            closeConn(c, "send failed");
        return;
    }
    // Drops the bytes that went; the rest waits for the next writable event.
    c.out.erase(0, size_t(n));
    if (c.out.empty()) {
        // Once drained, writability is no longer watched, so idle sockets do not wake the loop.
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = uint64_t(c.index);
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &e);
    }
}

void LoadGen::closeConn(Conn &c, const char *why)
{
    // Closing twice does nothing, so every path may call this freely.
    if (c.state == Conn::State::Closed)
        return;
    // Only closes given a reason count as closed by the peer, and only the first five are printed.
    if (why) {
        ++m_closedByPeer;
        if (m_closedByPeer <= 5)
            std::fprintf(stderr, "loadgen: %s closed: %s\n", WireScanner::nameOf(c.index).c_str(), why);
    }
    // A connection still waiting for the framing answer must leave the waiting count, or the short
    // waits would go on for good.
    if (c.capsPending && !c.joinSent)
        --m_capsWaiting;
    c.capsPending = false;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    c.fd = -1;
    c.state = Conn::State::Closed;
}

void LoadGen::onReadable(Conn &c)
{
    // One read takes everything that is there: in plain mode that is one
    // arrival, exactly as a reader of the wire sees it.
    iovec iov{m_buffer.data(), m_buffer.size()};
    // Room for two timestamp control messages alongside the data.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec)) * 2];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // The 256 KiB buffer is shared by all connections and parsed before the next read.
    const ssize_t n = ::recvmsg(c.fd, &msg, MSG_DONTWAIT);
    // A zero-length read means the server closed the connection.
    if (n == 0) {
        closeConn(c, "closed by the server");
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            closeConn(c, std::strerror(errno));
        return;
    }
    const int64_t readAt = now();
    // The arrival time is the kernel's receive stamp when one came, converted to the monotonic
    // clock, or else the time of the read.
    int64_t at = readAt;
    bool stamped = false;
    for (cmsghdr *cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level == SOL_SOCKET && cm->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts;
            std::memcpy(&ts, CMSG_DATA(cm), sizeof ts);
            at = kernelToMonotonic(int64_t(ts.tv_sec) * Sec + ts.tv_nsec);
            stamped = true;
        }
    }
    // During load the lag from kernel stamp to read is kept per read; in the other phases it goes
    // into the join histogram.
    if (m_loading) {
        if (stamped) {
            ++m_kernelStamped;
            m_readLag.push_back(readAt - at);
        } else {
            ++m_userStamped;
        }
    } else if (stamped) {
        m_joinLag.add(readAt - at);
    }
    ++m_stats->reads;
    const char *data = m_buffer.data();
    // A connection waiting for its framing answer, a framed one and a plain one each parse the
    // bytes differently.
    if (c.capsPending)
        capsInput(c, data, size_t(n), at);
    else if (c.framed)
        framedInput(c, data, size_t(n), at);
    else
        plainArrival(c, data, size_t(n), at);
}

// Before the server's first NUL everything is plain; the answer text
// "Caps framing" ends that plain part, and what follows the NUL is framed.
void LoadGen::capsInput(Conn &c, const char *data, size_t n, int64_t at)
{
    PhaseStats *const phase = m_stats;
    // Example: a 20-byte read with its first NUL at offset 15, the 12 bytes before it being the
    // answer text, gives 3 plain bytes before the answer, and 4 bytes after the NUL go to
    // framedInput.
    const char *nul = static_cast<const char *>(std::memchr(data, '\0', n));
    if (!nul) {
        // Plain bytes before the answer are counted under the pre-framing stats; the phase's own
        // stats are restored afterwards.
        m_stats = &m_preFramingStats;
        plainArrival(c, data, n, at);
        m_stats = phase;
        return;
    }
    size_t plainBytes = size_t(nul - data);
    const size_t answer = sizeof CapsRequest - 1;
    // Without the answer text just before the NUL, the read counts as unknown and the whole prefix
    // is parsed as plain.
    if (plainBytes >= answer && std::memcmp(nul - answer, CapsRequest, answer) == 0)
        plainBytes -= answer;
    else
        ++m_stats->unknown;
    if (plainBytes > 0) {
        m_stats = &m_preFramingStats;
        plainArrival(c, data, plainBytes, at);
        m_stats = phase;
    }
    c.capsPending = false;
    c.framed = true;
    // Any plain message held incomplete is dropped; framed parsing starts fresh after the NUL.
    c.in.clear();
    // A client that already joined in plain text only sends the lone NUL that ends its Join;
    // otherwise it joins now, framed.
    if (c.plainSentBeforeCaps) {
        sendMessage(c, std::string(1, '\0'));
    } else {
        --m_capsWaiting;
        sendJoin(c);
    }
    const size_t rest = n - size_t(nul - data) - 1;
    if (rest > 0)
        framedInput(c, nul + 1, rest, at);
}

void LoadGen::plainArrival(Conn &c, const char *data, size_t n, int64_t at)
{
    std::string joined;
    const char *p = data;
    size_t len = n;
    // Bytes left from an earlier read are put in front of this read, since plain mode has no
    // boundaries and messages are recognised by their content.
    const bool continuing = !c.in.empty();
    if (continuing) {
        joined.swap(c.in);
        joined.append(data, n);
        p = joined.data();
        len = joined.size();
    }
    size_t pos = 0;
    int touched = 0;
    while (pos < len) {
        // NULs inside plain input are skipped and counted.
        if (p[pos] == '\0') {
            ++m_stats->nulInPlain;
            ++pos;
            continue;
        }
        const WireScanner::Hit hit = m_scanner.scan(p + pos, len - pos);
        if (hit.result == WireScanner::Result::Whole) {
            ++touched;
            handle(c, hit, p + pos, at);
            pos += hit.length;
            continue;
        }
        if (hit.result == WireScanner::Result::Partial) {
            ++touched;
            // A message cut short: counted once, however many pieces it takes.
            if (!(continuing && pos == 0))
                ++m_stats->splitMessages;
            c.in.assign(p + pos, len - pos);
            break;
        }
        // Unrecognised bytes end the parse; the rest of this read is not examined.
        ++m_stats->unknown;
        break;
    }
    // More than one message touched by a single read is a glued read: three messages in one read
    // add 1 to gluedReads and 3 to gluedMessages.
    if (touched > 1) {
        ++m_stats->gluedReads;
        m_stats->gluedMessages += uint64_t(touched);
    }
}

void LoadGen::framedInput(Conn &c, const char *data, size_t n, int64_t at)
{
    size_t pos = 0;
    while (pos < n) {
        const char *nul = static_cast<const char *>(std::memchr(data + pos, '\0', n - pos));
        if (!nul) {
            // Bytes after the last NUL are held until a later read completes the piece.
            c.in.append(data + pos, n - pos);
            // A held piece over 1 MiB counts as unknown and is dropped.
            if (c.in.size() > MaxHeldBytes) {
                ++m_stats->unknown;
                c.in.clear();
            }
            return;
        }
        const size_t end = size_t(nul - data);
        if (c.in.empty()) {
            framedPiece(c, data + pos, end - pos, at);
        } else {
            // The held start of the piece is joined with its end before parsing.
            c.in.append(data + pos, end - pos);
            std::string piece;
            piece.swap(c.in);
            framedPiece(c, piece.data(), piece.size(), at);
        }
        pos = end + 1;
    }
}

void LoadGen::framedPiece(Conn &c, const char *p, size_t n, int64_t at)
{
    // Two NULs in a row give an empty piece, which is ignored.
    if (n == 0)
        return;
    ++m_stats->pieces;
    size_t pos = 0;
    int touched = 0;
    while (pos < n) {
        const WireScanner::Hit hit = m_scanner.scan(p + pos, n - pos);
        if (hit.result == WireScanner::Result::Whole) {
            ++touched;
            handle(c, hit, p + pos, at);
            pos += hit.length;
            continue;
        }
        // A cut message inside a piece is counted as split; nothing is carried over, since the
        // piece has already ended.
        if (hit.result == WireScanner::Result::Partial) {
            ++touched;
            ++m_stats->splitMessages;
            break;
        }
        ++m_stats->unknown;
        break;
    }
    if (touched > 1) {
        ++m_stats->gluedReads;
        m_stats->gluedMessages += uint64_t(touched);
    }
}

void LoadGen::handle(Conn &c, const WireScanner::Hit &hit, const char *p, int64_t at)
{
    using Kind = WireScanner::Kind;
    ++m_stats->messages;
    // Checks each connection's welcome sequence: user-list entries only before the welcome, joins
    // of others and never of itself, one welcome after its own name closes the user list, and one
    // message of the day after it.
    switch (hit.kind) {
    case Kind::Message:
        // Chat lines skip the completion check, which only concerns joining.
        onChatLine(c, hit, p, at);
        return;
    case Kind::UserList:
        if (c.welcome)
            ++m_welcomeErrors;
        ++c.userLists;
        c.lastUserList = hit.name;
        markSeen(c, hit.name);
        break;
    case Kind::Joined:
        if (hit.name == c.index)
            ++m_welcomeErrors;
        markSeen(c, hit.name);
        break;
    case Kind::Welcome:
        // The joiner's own name ends its user list.
        if (c.welcome || c.lastUserList != c.index)
            ++m_welcomeErrors;
        c.welcome = true;
        break;
    case Kind::Msgday:
        if (!c.welcome || c.msgday)
            ++m_welcomeErrors;
        // The first message of the day marks the client welcomed and stamps the time.
        if (!c.msgday) {
            c.msgday = true;
            c.welcomeAt = at;
            if (c.state == Conn::State::Joining)
                c.state = Conn::State::Welcomed;
            ++m_welcomed;
        }
        break;
    // A framing answer inside the message stream is not expected there.
    case Kind::CapsAnswer:
        ++m_stats->unknown;
        break;
    }
    checkComplete(c, at);
}

void LoadGen::markSeen(Conn &c, int name)
{
    // Client names are indexes into the bitset: name 70 is bit 6 of word 1.
    uint64_t &word = c.seen[size_t(name) / 64];
    const uint64_t bit = uint64_t(1) << (name % 64);
    // Only the first sighting of a name raises seenCount, so repeats do not complete a join early.
    if (!(word & bit)) {
        word |= bit;
        ++c.seenCount;
    }
}

void LoadGen::checkComplete(Conn &c, int64_t at)
{
    // Complete once the message of the day has come and every client's name, its own included, has
    // been seen.
    if (!c.complete && c.msgday && c.seenCount == m_o.clients) {
        c.complete = true;
        c.completeAt = at;
        ++m_completed;
    }
}

void LoadGen::onChatLine(Conn &c, const WireScanner::Hit &hit, const char *p, int64_t at)
{
    // A line is accepted only when its sequence was sent, the load has sized got, and its bytes
    // match the text that was sent.
    if (hit.seq >= m_sentLines || c.got.empty()
        || std::memcmp(p, m_lines[hit.seq].data(), hit.length) != 0) {
        ++m_corrupt;
        return;
    }
    uint8_t &got = c.got[hit.seq];
    // Each connection receives each line once; repeats count as duplicates.
    if (got) {
        ++m_duplicates;
        return;
    }
    got = 1;
    ++m_delivered;
    // Latency runs from the send to the arrival time taken in onReadable.
    m_latency.push_back(at - m_sentAt[hit.seq]);
}

// ---------------------------------------------------------------- phases

bool LoadGen::batchWelcomed() const
{
    // Only the current batch counts, and closed connections do not hold it up.
    for (int i = 0; i < m_batchEnd; ++i) {
        const Conn &c = m_conns[size_t(i)];
        if (c.state != Conn::State::Closed && !c.msgday)
            return false;
    }
    return true;
}

bool LoadGen::allComplete() const
{
    // Join is over when completed, closed and failed clients together reach the client count.
    return m_completed + m_closedByPeer + m_connectFailures >= m_o.clients;
}

bool LoadGen::loadDone() const
{
    // Done when every due line is sent or skipped and each sent line has reached every client, the
    // sender included.
    return m_sentLines + m_unsentLines >= m_totalLines
           && m_delivered >= m_sentLines * uint64_t(m_o.clients);
}

bool LoadGen::joinAll()
{
    // Storm mode or a batch of 0 connects everyone at once. 1000 clients in batches of 100 give
    // ten batches, each waiting until welcomed before the next connects.
    const int batch = (m_o.storm || m_o.joinBatch == 0) ? m_o.clients : m_o.joinBatch;
    // One deadline covers all batches and the final completion wait.
    const int64_t deadline = now() + int64_t(m_o.joinTimeout * double(Sec));
    m_joinStart = now();
    for (int start = 0; start < m_o.clients; start += batch) {
        m_batchEnd = std::min(m_o.clients, start + batch);
        for (int i = start; i < m_batchEnd; ++i)
            startConnect(m_conns[size_t(i)]);
        // A batch not welcomed by the deadline stops the later batches from connecting at all.
        if (!runUntil(deadline, &LoadGen::batchWelcomed))
            break;
    }
    const bool done = runUntil(deadline, &LoadGen::allComplete);
    m_joinEnd = now();
    // Succeeds only when every client completed; closed or failed ones make it false.
    return done && m_completed == m_o.clients;
}

void LoadGen::armSendTimer()
{
    itimerspec when{};
    if (m_sentLines + m_unsentLines < m_totalLines) {
        const int64_t due = m_loadStart
                            + int64_t(double(m_sentLines + m_unsentLines) * double(Sec) / m_o.rate);
        when.it_value.tv_sec = due / Sec;
        when.it_value.tv_nsec = due % Sec;
        // An all-zero time disarms the timer, so a due time of zero is moved to 1 ns; after the
        // last line the zero value disarms it on purpose.
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
            when.it_value.tv_nsec = 1;
    }
    timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &when, nullptr);
}

void LoadGen::onSendTimer()
{
    uint64_t expirations;
    // Reading clears the expiration count; otherwise the timer would stay readable.
    if (::read(m_timer, &expirations, sizeof expirations) < 0 && errno != EAGAIN)
        return;
    const int64_t t = now();
    // Sends every line due by now, so a late wakeup catches up rather than falling behind.
    while (m_sentLines + m_unsentLines < m_totalLines) {
        const uint64_t k = m_sentLines + m_unsentLines;
        const int64_t due = m_loadStart + int64_t(double(k) * double(Sec) / m_o.rate);
        if (due > t)
            break;
        // Lines go round the clients in turn.
        Conn &sender = m_conns[size_t(k % uint64_t(m_o.clients))];
        // A closed sender's line is skipped and counted unsent; the sequence numbers stay dense,
        // since seq is the sent count and not k.
        if (sender.state == Conn::State::Closed) {
            ++m_unsentLines;
            continue;
        }
        const uint64_t seq = m_sentLines;
        const int64_t sentAt = now();
        // The text is kept so onChatLine can compare every delivery byte for byte.
        m_lines[seq] = WireScanner::chatLine(sender.index, seq, sentAt, m_o.lineBytes);
        m_sentAt[seq] = sentAt;
        ++m_sentLines;
        m_lastSend = sentAt;
        if (sender.framed) {
            std::string framed = m_lines[seq];
            framed.push_back('\0');
            sendMessage(sender, framed);
        } else {
            sendMessage(sender, m_lines[seq]);
        }
    }
    armSendTimer();
}

void LoadGen::runLoad()
{
    // Rounded to the nearest line: 200 lines/s for 2.5 s gives 500.
    m_totalLines = uint64_t(m_o.rate * m_o.duration + 0.5);
    m_lines.assign(m_totalLines, std::string());
    m_sentAt.assign(m_totalLines, 0);
    for (Conn &c : m_conns)
        c.got.assign(m_totalLines, 0);
    // Reserved for one sample per expected delivery, lines times clients.
    m_latency.reserve(m_totalLines * uint64_t(m_o.clients));
    m_readLag.reserve(m_totalLines * uint64_t(m_o.clients));

    m_stats = &m_loadStats;
    m_loading = true;
    // Re-read the clock offset so that kernel stamps match this window.
    m_realtimeOffset = clockNs(CLOCK_REALTIME) - clockNs(CLOCK_MONOTONIC);
    if (m_o.serverPid) {
        m_cpuBefore = ProcStats::cpuMicroseconds(m_o.serverPid);
        m_schedBefore = ProcStats::scheduledNanoseconds(m_o.serverPid);
    }
    const int64_t selfBefore = selfCpuUs();
    // The first line is due 10 ms from now.
    m_loadStart = now() + 10 * Ms;
    armSendTimer();
    const int64_t sendEnd = m_loadStart + int64_t(m_o.duration * double(Sec));
    // After the last send the loop keeps draining deliveries for up to drainTimeout seconds.
    runUntil(sendEnd + int64_t(m_o.drainTimeout * double(Sec)), &LoadGen::loadDone);
    m_loadEnd = now();
    if (m_o.serverPid) {
        m_cpuAfter = ProcStats::cpuMicroseconds(m_o.serverPid);
        m_schedAfter = ProcStats::scheduledNanoseconds(m_o.serverPid);
        m_rssLoaded = ProcStats::rssKib(m_o.serverPid);
    }
    m_selfCpuUs = selfCpuUs() - selfBefore;
    m_loading = false;
    itimerspec off{};
    // The timer is disarmed so later loop runs send no more lines.
    timerfd_settime(m_timer, 0, &off, nullptr);
}

int LoadGen::run()
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_epoll < 0 || m_timer < 0) {
        std::fprintf(stderr, "loadgen: epoll/timerfd: %s\n", std::strerror(errno));
        return 1;
    }
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = TimerId;
    // The timer shares the epoll set, marked by TimerId.
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_timer, &e);

    rlimit files;
    // The open-files limit must be at least the client count plus 64, or the run stops before
    // connecting.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < rlim_t(m_o.clients + 64)) {
        std::fprintf(stderr, "loadgen: the open-files limit %llu is too low for %d clients (raise ulimit -n)\n",
                     static_cast<unsigned long long>(files.rlim_cur), m_o.clients);
        return 1;
    }

    if (m_o.serverPid) {
        m_rssIdle = ProcStats::rssKib(m_o.serverPid);
        m_joinCpuBefore = ProcStats::cpuMicroseconds(m_o.serverPid);
        // A negative RSS means the server's process could not be read.
        if (m_rssIdle < 0) {
            std::fprintf(stderr, "loadgen: cannot read /proc/%d\n", m_o.serverPid);
            return 1;
        }
    }

    const int64_t selfBeforeJoins = selfCpuUs();
    const bool joined = joinAll();
    m_joinSelfCpuUs = selfCpuUs() - selfBeforeJoins;
    if (m_o.serverPid) {
        m_joinCpuAfter = ProcStats::cpuMicroseconds(m_o.serverPid);
        m_rssAtJoin = ProcStats::rssKib(m_o.serverPid);
        m_rssJoined = m_rssAtJoin;
    }
    // A failed join still prints the report and, outside storm mode, a joinfail RESULT line before
    // exiting with 1.
    if (!joined) {
        report();
        if (!m_o.storm) {
            // RSS per client is -1 when either reading is missing.
            const double rss = m_rssIdle >= 0 && m_rssJoined >= 0 ? double(m_rssJoined - m_rssIdle) / m_o.clients : -1.0;
            std::printf("RESULT label=%s kind=joinfail mode=%s clients=%d complete=%d join_timeout_s=%g "
                        "join_glued=%llu join_split=%llu rss_per_client_kib=%.2f\n",
                        m_o.label.empty() ? "-" : m_o.label.c_str(), m_o.framed ? "framed" : "plain",
                        m_o.clients, m_completed, m_o.joinTimeout,
                        static_cast<unsigned long long>(m_joinStats.gluedReads),
                        static_cast<unsigned long long>(m_joinStats.splitMessages), rss);
        }
        std::fprintf(stderr, "loadgen: not every client completed its join within %.0f s\n", m_o.joinTimeout);
        return 1;
    }
    // Let the join traffic drain (and the server settle) before the RSS
    // figure and the load window.
    runUntil(now() + int64_t(m_o.settle * double(Sec)), &LoadGen::never);
    if (m_o.serverPid)
        m_rssJoined = ProcStats::rssKib(m_o.serverPid);
    // Storm mode measures only the joins and skips the load.
    if (!m_o.storm) {
        std::fprintf(stderr, "loadgen: %d clients joined in %.1f s; load starts\n", m_o.clients,
                     double(m_joinEnd - m_joinStart) / 1e9);
        runLoad();
        std::fprintf(stderr, "loadgen: load ends\n");
    }
    report();
    // Keeps the connections open for hold seconds after the report.
    if (m_o.hold > 0) {
        std::fprintf(stderr, "loadgen: holding the connections for %.0f s\n", m_o.hold);
        runUntil(now() + int64_t(m_o.hold * double(Sec)), &LoadGen::never);
    }
    return 0;
}

// ---------------------------------------------------------------- report

void LoadGen::report()
{
    const char *mode = m_o.framed ? "framed" : "plain";
    std::vector<int64_t> completes, welcomes;
    for (const Conn &c : m_conns) {
        if (c.complete)
            completes.push_back(c.completeAt - m_joinStart);
        if (c.msgday)
            welcomes.push_back(c.welcomeAt - m_joinStart);
    }
    // The time for all to complete exists only when every client completed; otherwise it is -1.
    const int64_t allDone = completes.size() == size_t(m_o.clients)
                                ? *std::max_element(completes.begin(), completes.end())
                                : -1;
    const int64_t p50Done = percentile(completes, 0.5);
    const int64_t lastWelcome = welcomes.empty() ? -1 : *std::max_element(welcomes.begin(), welcomes.end());

    std::printf("== talvora-loadgen: %d clients, %s mode%s\n", m_o.clients, mode,
                m_o.storm ? ", join storm" : "");
    std::printf("join: %d/%d complete; all complete after %.1f ms (p50 %.1f ms), last welcome after %.1f ms\n",
                m_completed, m_o.clients, ms(allDone), ms(p50Done), ms(lastWelcome));
    std::printf("join: welcome order errors %llu, framing answer later than 300 ms %d, connect failures %d, closed %d\n",
                static_cast<unsigned long long>(m_welcomeErrors), m_capsLate, m_connectFailures, m_closedByPeer);
    auto printStats = [](const char *phase, const PhaseStats &s) {
        std::printf("%s: reads %llu, pieces %llu, messages %llu, glued reads %llu (messages %llu), split %llu, "
                    "unknown %llu, NUL in plain %llu\n",
                    phase, static_cast<unsigned long long>(s.reads), static_cast<unsigned long long>(s.pieces),
                    static_cast<unsigned long long>(s.messages), static_cast<unsigned long long>(s.gluedReads),
                    static_cast<unsigned long long>(s.gluedMessages),
                    static_cast<unsigned long long>(s.splitMessages), static_cast<unsigned long long>(s.unknown),
                    static_cast<unsigned long long>(s.nulInPlain));
    };
    const double joinWindow = double(m_joinEnd - m_joinStart) / 1e9;
    std::printf("join: generator %.1f %% of one core over %.1f s; read lag after the kernel stamp p50 %.2f ms, "
                "p99 %.2f ms, max %.2f ms\n",
                joinWindow > 0 ? 100.0 * double(m_joinSelfCpuUs) / 1e6 / joinWindow : 0, joinWindow,
                ms(m_joinLag.percentile(0.5)), ms(m_joinLag.percentile(0.99)), ms(m_joinLag.maxNs));
    printStats("join arrivals", m_joinStats);
    if (m_o.framed)
        printStats("plain arrivals before the framing answer", m_preFramingStats);

    // Memory per client takes the larger of the settled and loaded readings, minus the idle one.
    const int64_t rssWith = std::max(m_rssJoined, m_rssLoaded);
    const double rssPerClient = (m_rssIdle >= 0 && rssWith >= 0)
                                    ? double(rssWith - m_rssIdle) / m_o.clients
                                    : -1;
    const double joinCpuMs = (m_joinCpuBefore >= 0 && m_joinCpuAfter >= 0)
                                 ? double(m_joinCpuAfter - m_joinCpuBefore) / 1000.0
                                 : -1;
    const double rssAtJoinPerClient = (m_rssIdle >= 0 && m_rssAtJoin >= 0)
                                          ? double(m_rssAtJoin - m_rssIdle) / m_o.clients
                                          : -1;
    if (m_o.serverPid)
        std::printf("server: RSS idle %lld KiB, when the joins completed %lld KiB (%.2f KiB per client), "
                    "%.1f s later %lld KiB, after load %lld KiB -> %.2f KiB per client; CPU for the joins %.0f ms\n",
                    static_cast<long long>(m_rssIdle), static_cast<long long>(m_rssAtJoin), rssAtJoinPerClient,
                    m_o.settle, static_cast<long long>(m_rssJoined), static_cast<long long>(m_rssLoaded),
                    rssPerClient, joinCpuMs);

    // Storm runs end with their own RESULT line and no load section.
    if (m_o.storm) {
        std::printf("RESULT label=%s kind=storm mode=%s clients=%d complete=%d storm_ms=%.1f storm_p50_ms=%.1f "
                    "welcome_errors=%llu caps_late=%d join_glued=%llu join_split=%llu join_unknown=%llu "
                    "rss_per_client_kib=%.2f join_cpu_ms=%.0f pre_glued=%llu pre_split=%llu join_lag_p99_ms=%.2f "
                    "rss_at_join_per_client_kib=%.2f\n",
                    m_o.label.empty() ? "-" : m_o.label.c_str(), mode, m_o.clients, m_completed, ms(allDone),
                    ms(p50Done), static_cast<unsigned long long>(m_welcomeErrors), m_capsLate,
                    static_cast<unsigned long long>(m_joinStats.gluedReads),
                    static_cast<unsigned long long>(m_joinStats.splitMessages),
                    static_cast<unsigned long long>(m_joinStats.unknown), rssPerClient, joinCpuMs,
                    static_cast<unsigned long long>(m_preFramingStats.gluedReads),
                    static_cast<unsigned long long>(m_preFramingStats.splitMessages),
                    ms(m_joinLag.percentile(0.99)), rssAtJoinPerClient);
        return;
    }
    // No load section when the load never ran.
    if (!m_loading && m_totalLines == 0)
        return;

    printStats("load arrivals", m_loadStats);
    const uint64_t expected = m_sentLines * uint64_t(m_o.clients);
    // Expected deliveries are sent lines times clients, since every client receives every line.
    const double ratio = expected ? 100.0 * double(m_delivered) / double(expected) : 0;
    std::printf("load: %llu lines sent (%llu not sent: sender closed) at %.1f lines/s over %.1f s\n",
                static_cast<unsigned long long>(m_sentLines), static_cast<unsigned long long>(m_unsentLines),
                m_o.rate, ms(m_lastSend - m_loadStart) / 1000.0);
    std::printf("delivered: %llu of %llu (%.4f %%), duplicates %llu, corrupt %llu\n",
                static_cast<unsigned long long>(m_delivered), static_cast<unsigned long long>(expected), ratio,
                static_cast<unsigned long long>(m_duplicates), static_cast<unsigned long long>(m_corrupt));
    const int64_t p50 = percentile(m_latency, 0.50);
    const int64_t p99 = percentile(m_latency, 0.99);
    const int64_t p999 = percentile(m_latency, 0.999);
    const int64_t maxLat = m_latency.empty() ? -1 : *std::max_element(m_latency.begin(), m_latency.end());
    // Kernel timestamps are named as the source only when every load read carried one.
    std::printf("latency send -> receiving socket (%s): p50 %.3f ms, p99 %.3f ms, p99.9 %.3f ms, max %.3f ms\n",
                m_userStamped == 0 && m_kernelStamped > 0 ? "kernel receive timestamps" : "read times",
                ms(p50), ms(p99), ms(p999), ms(maxLat));
    const int64_t lag50 = percentile(m_readLag, 0.50);
    const int64_t lag99 = percentile(m_readLag, 0.99);
    const double window = double(m_loadEnd - m_loadStart) / 1e9;
    std::printf("generator: %.1f %% of one core over %.1f s; read lag after the kernel stamp p50 %.3f ms, p99 %.3f ms\n",
                window > 0 ? 100.0 * double(m_selfCpuUs) / 1e6 / window : 0, window, ms(lag50), ms(lag99));

    double cpuPerMsg = -1, schedPerMsg = -1;
    if (m_cpuBefore >= 0 && m_cpuAfter >= 0 && m_delivered > 0) {
        // Server CPU per delivered message: 500 ms of CPU over 100000 deliveries gives 5 us.
        cpuPerMsg = double(m_cpuAfter - m_cpuBefore) / double(m_delivered);
        if (m_schedBefore >= 0 && m_schedAfter >= 0)
            schedPerMsg = double(m_schedAfter - m_schedBefore) / 1000.0 / double(m_delivered);
        std::printf("server: CPU %.1f ms (utime+stime) over the load -> %.2f us per delivered message "
                    "(%.2f us by schedstat)\n",
                    double(m_cpuAfter - m_cpuBefore) / 1000.0, cpuPerMsg, schedPerMsg);
    }
    // One RESULT line of key=value pairs carries the run's figures, with "-" standing for an empty
    // label.
    std::printf("RESULT label=%s kind=load mode=%s clients=%d rate=%g duration=%g sent=%llu expected=%llu "
                "delivered=%llu delivery_pct=%.4f glued=%llu glued_msgs=%llu split=%llu unknown=%llu corrupt=%llu "
                "dup=%llu p50_ms=%.3f p99_ms=%.3f max_ms=%.3f cpu_us_per_msg=%.2f sched_us_per_msg=%.2f "
                "rss_per_client_kib=%.2f join_glued=%llu join_split=%llu gen_lag_p99_ms=%.3f join_ms=%.1f "
                "pre_glued=%llu pre_split=%llu join_lag_p99_ms=%.2f\n",
                m_o.label.empty() ? "-" : m_o.label.c_str(), mode, m_o.clients, m_o.rate, m_o.duration,
                static_cast<unsigned long long>(m_sentLines), static_cast<unsigned long long>(expected),
                static_cast<unsigned long long>(m_delivered), ratio,
                static_cast<unsigned long long>(m_loadStats.gluedReads),
                static_cast<unsigned long long>(m_loadStats.gluedMessages),
                static_cast<unsigned long long>(m_loadStats.splitMessages),
                static_cast<unsigned long long>(m_loadStats.unknown), static_cast<unsigned long long>(m_corrupt),
                static_cast<unsigned long long>(m_duplicates), ms(p50), ms(p99), ms(maxLat), cpuPerMsg,
                schedPerMsg, rssPerClient, static_cast<unsigned long long>(m_joinStats.gluedReads),
                static_cast<unsigned long long>(m_joinStats.splitMessages), ms(lag99), ms(allDone),
                static_cast<unsigned long long>(m_preFramingStats.gluedReads),
                static_cast<unsigned long long>(m_preFramingStats.splitMessages), ms(m_joinLag.percentile(0.99)));
}
