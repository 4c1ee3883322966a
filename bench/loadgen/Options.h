#pragma once

#include <string>

// Command line of talvora-loadgen.
struct Options
{
    int port = 0;                 // server port on 127.0.0.1 (required)
    int clients = 100;            // connections that join the room
    bool framed = false;          // ask for framed mode on every connection
    double rate = 20.0;           // chat lines per second, all clients together
    double duration = 15.0;       // seconds of chat load
    bool storm = false;           // join storm only: connect and join all at once, no chat
    int joinBatch = 250;          // load runs: connections joined per wave (0 = all at once)
    int serverPid = 0;            // for CPU and RSS figures from /proc (0 = none)
    std::string serverName = "Bench";
    std::string motd = "bench motd";
    int lineBytes = 80;           // length of one chat message on the wire
    double joinTimeout = 60.0;    // seconds allowed for all joins
    double drainTimeout = 10.0;   // seconds allowed after the last line for deliveries
    double settle = 1.0;          // quiet seconds between joins and load
    bool kernelTimestamps = true; // SO_TIMESTAMPNS receive times
    double hold = 0;              // seconds to keep the connections open after the report
    std::string label;            // free text echoed in the RESULT line
};

// Parses argv into options. False with a message in error on bad input.
bool parseOptions(int argc, char **argv, Options &options, std::string &error);

// The help text.
const char *usageText();
