/*
 * Turns the command line into an Options value and supplies the matching help text. Arguments are
 * read left to right. An option that takes a value uses up the next argv entry. Numbers must be
 * whole strings inside a fixed range for each option. The first problem writes a message to error
 * and ends parsing with false. After the loop, checks that span several options are applied: a
 * port must be given, and the total number of chat deliveries must stay small enough to track.
 */
#include "Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Succeeds only when the whole of text is a base-10 integer in [low, high]. Empty text, trailing
// characters such as "12x", and overflow (errno set by strtol) all fail. For example, "70000"
// given to --port fails the 65535 bound. out is left untouched on failure.
bool toInt(const char *text, long low, long high, int &out)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool toDouble(const char *text, double low, double high, double &out)
{
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // The range test is written as a negation so that a NaN parsed from "nan" fails too, since
    // every comparison with NaN is false.
    if (errno != 0 || end == text || *end != '\0' || !(value >= low && value <= high))
        return false;
    out = value;
    return true;
}

} // namespace

// The defaults listed here are only text; the real defaults come from Options.
const char *usageText()
{
    return "usage: talvora-loadgen --port N [options]\n"
           "Joins clients to a Server on 127.0.0.1 and drives it with chat lines.\n"
           "  --port N            server port on 127.0.0.1 (required)\n"
           "  --clients N         connections that join the room (default 100, at most 30000)\n"
           "  --mode plain|framed plain wire, or ask for framing on every connection (default plain)\n"
           "  --rate R            chat lines per second, all clients together (default 20)\n"
           "  --duration D        seconds of chat load (default 15)\n"
           "  --storm             join storm only: all clients connect and join at once, no chat\n"
           "  --join-batch N      load runs: clients joined per wave, 0 = all at once (default 250)\n"
           "  --server-pid PID    server process, for CPU and RSS figures from /proc\n"
           "  --server-name TEXT  the name the server was started with (default Bench)\n"
           "  --motd TEXT         the message of the day it was started with (default 'bench motd')\n"
           "  --line-bytes N      length of one chat message on the wire (default 80, 48..4096)\n"
           "  --join-timeout S    seconds allowed for the joins (default 60)\n"
           "  --drain-timeout S   seconds allowed after the last line for deliveries (default 10)\n"
           "  --settle S          quiet seconds between joins and load (default 1)\n"
           "  --no-kernel-ts      take receive times when read, not from the kernel\n"
           "  --hold S            keep the connections open S seconds after the report (to inspect the server)\n"
           "  --label TEXT        echoed in the RESULT line\n";
}

bool parseOptions(int argc, char **argv, Options &o, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Looks at the following argument without using it up; this is null when arg is the last
        // entry.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Moves i past the value only when one exists. Otherwise it records the "needs a value"
        // message, so a missing value is not reported as a bad one.
        auto need = [&]() {
            if (!value) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            ++i;
            return true;
        };
        // Reads value, so it is reached only when value is non-null. The ternaries below and the
        // --mode branch after need() both ensure this.
        auto bad = [&]() {
            error = std::string("bad value for ") + arg + ": " + value;
            return false;
        };
        if (!std::strcmp(arg, "--port")) {
            // If need() failed, value is null and its message stands. Otherwise the range check
            // failed, and bad() replaces the message. For example, "--port 0" gives "bad value for
            // --port: 0".
            if (!need() || !toInt(value, 1, 65535, o.port))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--clients")) {
            if (!need() || !toInt(value, 1, 30000, o.clients))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--mode")) {
            if (!need())
                return false;
            if (!std::strcmp(value, "plain"))
                o.framed = false;
            else if (!std::strcmp(value, "framed"))
                o.framed = true;
            else
                return bad();
        } else if (!std::strcmp(arg, "--rate")) {
            if (!need() || !toDouble(value, 0.001, 1e6, o.rate))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--duration")) {
            if (!need() || !toDouble(value, 0.1, 3600, o.duration))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--storm")) {
            // Flags without a value leave i alone, so the next argv entry is parsed as its own
            // option.
            o.storm = true;
        } else if (!std::strcmp(arg, "--join-batch")) {
            if (!need() || !toInt(value, 0, 30000, o.joinBatch))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--server-pid")) {
            if (!need() || !toInt(value, 1, 1 << 30, o.serverPid))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--server-name")) {
            if (!need())
                return false;
            o.serverName = value;
        } else if (!std::strcmp(arg, "--motd")) {
            if (!need())
                return false;
            o.motd = value;
        } else if (!std::strcmp(arg, "--line-bytes")) {
            if (!need() || !toInt(value, 48, 4096, o.lineBytes))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--join-timeout")) {
            if (!need() || !toDouble(value, 0.1, 3600, o.joinTimeout))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--drain-timeout")) {
            if (!need() || !toDouble(value, 0.1, 3600, o.drainTimeout))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--settle")) {
            if (!need() || !toDouble(value, 0, 600, o.settle))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--hold")) {
            if (!need() || !toDouble(value, 0, 3600, o.hold))
                return value ? bad() : false;
        } else if (!std::strcmp(arg, "--no-kernel-ts")) {
            o.kernelTimestamps = false;
        } else if (!std::strcmp(arg, "--label")) {
            if (!need())
                return false;
            o.label = value;
        } else {
            error = std::string("unknown option ") + arg;
            return false;
        }
    }
    // --port only accepts 1..65535, so a port of 0 here means the option never appeared.
    if (o.port == 0) {
        error = "--port is required";
        return false;
    }
    if (o.clients > 99999) {
        error = "at most 99999 clients";
        return false;
    }
    // Each chat line reaches every client. At the defaults this is 20 × 15 = 300 lines × 100
    // clients = 30000 deliveries. Storm runs send no chat, so they skip the limit.
    const double lines = o.rate * o.duration;
    if (!o.storm && lines * o.clients > 4e8) {
        error = "rate x duration x clients is too large to track (at most 4e8 deliveries)";
        return false;
    }
    return true;
}
