#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"
#include "WireScanner.h"

// Counts of how the bytes of one phase (joining, or chat load) arrived.
struct PhaseStats
{
    uint64_t reads = 0;         // reads from the sockets (plain: arrivals)
    uint64_t pieces = 0;        // framed: NUL-terminated pieces
    uint64_t messages = 0;      // whole messages recognised
    uint64_t gluedReads = 0;    // arrivals (plain) or pieces (framed) holding more than one message
    uint64_t gluedMessages = 0; // messages taking part in those
    uint64_t splitMessages = 0; // messages that came in more than one arrival/piece
    uint64_t unknown = 0;       // arrivals or pieces with bytes no bench client expects
    uint64_t nulInPlain = 0;    // NUL bytes reaching a plain connection
};

// Read lags of the join phase (there can be millions): 10 us buckets up to
// 100 ms, and one for everything later.
struct LagHistogram
{
    static constexpr int64_t BucketNs = 10000;
    static constexpr size_t Buckets = 10000;
    std::vector<uint64_t> counts = std::vector<uint64_t>(Buckets + 1, 0);
    uint64_t total = 0;
    int64_t maxNs = 0;

    void add(int64_t ns);
    // Upper edge of the bucket holding quantile q; -1 when empty.
    int64_t percentile(double q) const;
};

// One bench connection.
struct Conn
{
    enum class State { Idle, Connecting, Joining, Welcomed, Closed };

    int fd = -1;
    int index = 0;
    State state = State::Idle;
    bool framed = false;         // framed both ways
    bool capsPending = false;    // asked for framing, no NUL seen yet
    bool joinSent = false;
    bool plainSentBeforeCaps = false;
    int64_t capsDeadline = 0;
    std::string in;              // framed: unterminated rest; plain: a held partial message
    std::string out;             // bytes the kernel did not take yet

    // The welcome: UserList..., Welcome, Msgday, and every name seen.
    int userLists = 0;
    int lastUserList = -1;
    bool welcome = false;
    bool msgday = false;
    bool complete = false;
    std::vector<uint64_t> seen;
    int seenCount = 0;
    int64_t welcomeAt = 0;
    int64_t completeAt = 0;

    std::vector<uint8_t> got;    // chat lines received, by sequence number
};

class LoadGen
{
public:
    explicit LoadGen(const Options &options);
    ~LoadGen();

    // Runs the whole measurement and prints the figures. Returns the exit
    // status: 0 when it ran (goals are judged by the reader), 1 on failure.
    int run();

private:
    // Event handling.
    void pump(int timeoutMs);
    bool runUntil(int64_t deadline, bool (LoadGen::*done)() const);
    void startConnect(Conn &c);
    void onConnected(Conn &c);
    void onReadable(Conn &c);
    void onWritable(Conn &c);
    void checkCapsDeadlines(int64_t now);
    void capsInput(Conn &c, const char *data, size_t n, int64_t at);
    void plainArrival(Conn &c, const char *data, size_t n, int64_t at);
    void framedInput(Conn &c, const char *data, size_t n, int64_t at);
    void framedPiece(Conn &c, const char *p, size_t n, int64_t at);
    void handle(Conn &c, const WireScanner::Hit &hit, const char *p, int64_t at);
    void onChatLine(Conn &c, const WireScanner::Hit &hit, const char *p, int64_t at);
    void markSeen(Conn &c, int name);
    void checkComplete(Conn &c, int64_t at);
    void sendJoin(Conn &c);
    void sendMessage(Conn &c, const std::string &message);
    void closeConn(Conn &c, const char *why);
    void onSendTimer();
    void armSendTimer();

    // Phases.
    bool joinAll();
    void runLoad();
    void report();

    // Conditions for runUntil.
    bool batchWelcomed() const;
    bool allComplete() const;
    bool loadDone() const;
    bool never() const { return false; }

    int64_t now() const;
    int64_t kernelToMonotonic(int64_t realtimeNs) const { return realtimeNs - m_realtimeOffset; }

    Options m_o;
    WireScanner m_scanner;
    std::vector<Conn> m_conns;
    int m_epoll = -1;
    int m_timer = -1;
    int64_t m_realtimeOffset = 0;
    std::vector<char> m_buffer;

    PhaseStats m_joinStats;
    PhaseStats m_loadStats;
    PhaseStats m_preFramingStats; // plain traffic a framed client gets before the server's answer
    PhaseStats *m_stats = &m_joinStats;

    // Joining.
    int m_batchEnd = 0;
    int m_welcomed = 0;
    int m_completed = 0;
    int m_capsWaiting = 0;
    int m_capsLate = 0;
    int m_connectFailures = 0;
    int m_closedByPeer = 0;
    uint64_t m_welcomeErrors = 0;
    int64_t m_joinStart = 0;
    int64_t m_joinEnd = 0;

    // Load.
    bool m_loading = false;
    uint64_t m_totalLines = 0;
    uint64_t m_sentLines = 0;
    uint64_t m_unsentLines = 0;
    std::vector<std::string> m_lines;
    std::vector<int64_t> m_sentAt;
    int64_t m_loadStart = 0;
    int64_t m_lastSend = 0;
    int64_t m_loadEnd = 0;
    uint64_t m_delivered = 0;
    uint64_t m_duplicates = 0;
    uint64_t m_corrupt = 0;
    std::vector<int64_t> m_latency;
    std::vector<int64_t> m_readLag;
    LagHistogram m_joinLag;
    int64_t m_joinSelfCpuUs = 0;
    uint64_t m_kernelStamped = 0;
    uint64_t m_userStamped = 0;

    // Server and generator figures.
    int64_t m_rssIdle = -1, m_rssAtJoin = -1, m_rssJoined = -1, m_rssLoaded = -1;
    int64_t m_cpuBefore = -1, m_cpuAfter = -1;
    int64_t m_schedBefore = -1, m_schedAfter = -1;
    int64_t m_joinCpuBefore = -1, m_joinCpuAfter = -1;
    int64_t m_selfCpuUs = 0;
};
