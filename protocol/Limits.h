#pragma once

#include <QtGlobal>

// Every limit of the wire in one place. A message that reports one of them
// states the limit and the value met.
namespace Limits {

// The server's listening port, the same for both programs.
constexpr quint16 ChatPort = 1290;

// Plain mode: the least time between two consecutive messages written to one
// connection, so that the reader sees them in separate arrivals.
constexpr int PlainGapMicroseconds = 2000;

// A connection whose unsent data grows past this (a peer that stopped
// reading) is closed as a peer that went away.
constexpr qint64 MaxUnsentBytes = 1024 * 1024;

// Framed mode: an unterminated piece longer than this closes the connection.
constexpr qint64 MaxFramedPieceBytes = 1024 * 1024;

// Slot indices are 16-bit signed: slot 0 listens, 1..MaxSlotIndex serve.
constexpr int MaxSlotIndex = 32767;

// How long a client that asked for framing waits for the server's answer.
constexpr int FramingWaitMs = 300;

// Pending connections the kernel keeps for the listener.
constexpr int ListenBacklog = 1024;

// After the listener ran out of descriptors it tries again after this delay.
constexpr int AcceptRetryMs = 100;

// A closing connection that cannot hand its last messages to the kernel within
// this time is aborted.
constexpr int CloseDrainMs = 5000;

// TCP keep-alive on every connection: a peer that vanished without closing is
// found after KeepAliveIdleS + KeepAliveCount * KeepAliveIntervalS seconds.
constexpr int KeepAliveIdleS = 60;
constexpr int KeepAliveIntervalS = 10;
constexpr int KeepAliveCount = 5;

} // namespace Limits
