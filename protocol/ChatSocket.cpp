/*
 * Wraps a QTcpSocket for the chat protocol, which has two wire modes. In plain mode each message
 * is one write, separated from the previous write by a process-wide minimum gap, and each arrival
 * is taken as one message. In framed mode messages end with a NUL and everything sent during one
 * event-loop pass leaves in one write. A client may ask for framing and waits briefly for the
 * answer before emitting connected; a server switches when the request arrives. Outgoing bytes go
 * through m_queue (plain) or m_framedOut (framed), are counted in m_queuedBytes and are bounded by
 * MaxUnsentBytes. Exceeding the bound drops the connection and posts peerClosed.
 */
#include "ChatSocket.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "Limits.h"
#include "Message.h"

namespace {
// Shared by every ChatSocket in the process; the setter clamps negative values to 0.
int g_plainGapMicroseconds = Limits::PlainGapMicroseconds;

QString dottedAddress(const QHostAddress &address)
{
    bool isV4 = false;
    // toIPv4Address also succeeds for IPv4-mapped IPv6 addresses, so those are shown in dotted
    // form.
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}
} // namespace

ChatSocket::ChatSocket(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_decoder(Limits::MaxFramedPieceBytes)
{
    connect(m_socket, &QTcpSocket::connected, this, &ChatSocket::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &ChatSocket::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ChatSocket::onDisconnected);
    // Each completed write may finish a close that was waiting for unsent bytes.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ChatSocket::finishCloseIfDrained);
}

ChatSocket::~ChatSocket() = default;

void ChatSocket::setPlainGapMicroseconds(int microseconds)
{
    g_plainGapMicroseconds = qMax(0, microseconds);
}

int ChatSocket::plainGapMicroseconds()
{
    return g_plainGapMicroseconds;
}

// Clears all per-connection state so the object can be reused for the next connection.
// m_clientRole and m_flushPosted are left as they are; a flush already posted finds m_framedOut
// empty and does nothing.
void ChatSocket::resetConnectionState()
{
    if (m_gapTimer)
        m_gapTimer->stop();
    if (m_framingTimer)
        m_framingTimer->stop();
    if (m_closeTimer)
        m_closeTimer->stop();
    m_queue.clear();
    m_framedOut.clear();
    m_queuedBytes = 0;
    m_lastWrite.invalidate();
    m_decoder = Framing::Decoder(Limits::MaxFramedPieceBytes);
    m_framed = false;
    m_awaitingFramingAnswer = false;
    m_sentPlainDuringWait = false;
    m_closing = false;
    m_ownClose = false;
    m_dropped = false;
}

void ChatSocket::configureSocket()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Keepalive timing can only be set once a descriptor exists, which is why this runs after
    // accept and on connect.
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0) {
        const int idle = Limits::KeepAliveIdleS;
        const int interval = Limits::KeepAliveIntervalS;
        const int count = Limits::KeepAliveCount;
        ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    }
}

bool ChatSocket::accept(qintptr requestId)
{
    // Only an unused or closed socket can take over a connection request.
    if (state() != Closed)
        return false;
    resetConnectionState();
    // Server side, so arrivals go to readPlain until the client asks for framing.
    m_clientRole = false;
    if (!m_socket->setSocketDescriptor(requestId))
        return false;
    configureSocket();
    return true;
}

void ChatSocket::connectToHost(const QString &host, quint16 port, bool requestFraming)
{
    // Drops any earlier connection before the state is reset for the new one.
    m_socket->abort();
    resetConnectionState();
    m_clientRole = true;
    m_awaitingFramingAnswer = requestFraming;
    m_socket->connectToHost(host, port);
}

void ChatSocket::onConnected()
{
    configureSocket();
    // Without a framing request, the owner may start sending immediately.
    if (!m_awaitingFramingAnswer) {
        emit connected();
        return;
    }
    // Ask for framed mode, then give the server a moment to answer before the
    // owner starts talking.
    writeRaw(Framing::frame(Framing::encode(Wire::CapsFraming)));
    if (!m_framingTimer) {
        m_framingTimer = new QTimer(this);
        m_framingTimer->setSingleShot(true);
        connect(m_framingTimer, &QTimer::timeout, this, &ChatSocket::finishFramingWait);
    }
    // Holds back connected for up to FramingWaitMs; the server's answer can end the wait earlier
    // through finishFramingWait.
    m_framingTimer->start(Limits::FramingWaitMs);
}

void ChatSocket::finishFramingWait()
{
    if (m_framingTimer)
        m_framingTimer->stop();
    // The wait ends either on the timer or on the answer arriving, and connected is emitted only
    // by the first of the two.
    if (!m_awaitingFramingAnswer)
        return;
    m_awaitingFramingAnswer = false;
    emit connected();
}

void ChatSocket::onReadyRead()
{
    const QByteArray arrival = m_socket->readAll();
    // After a drop for the bound, further input is ignored.
    if (arrival.isEmpty() || m_dropped)
        return;
    if (m_framed)
        readFramed(arrival);
    else if (m_clientRole)
        readClientBeforeFraming(arrival);
    else
        readPlain(arrival);
}

void ChatSocket::deliver(const QByteArray &message)
{
    emit dataArrival(Framing::decode(message));
}

void ChatSocket::readPlain(const QByteArray &arrival)
{
    // One arrival is one message, except that a NUL ends the message before
    // it. A framing request switches the connection; what follows it in the
    // same arrival is already framed input.
    static const QByteArray request = Framing::encode(Wire::CapsFraming);
    qsizetype start = 0;
    while (start < arrival.size()) {
        // For the arrival "A\0B" this delivers "A" and then "B"; an empty piece between two NULs
        // is skipped.
        qsizetype end = arrival.indexOf(Framing::Terminator, start);
        if (end < 0)
            end = arrival.size();
        if (end > start) {
            const QByteArray piece = arrival.mid(start, end - start);
            if (piece == request) {
                switchToFramed();
                if (end + 1 < arrival.size())
                    readFramed(arrival.mid(end + 1));
                return;
            }
            deliver(piece);
            // The dataArrival handler may close or drop the connection, so the rest of the arrival
            // is discarded when it did.
            if (m_dropped || state() == Closed)
                return;
        }
        start = end + 1;
    }
}

void ChatSocket::readClientBeforeFraming(const QByteArray &arrival)
{
    // Before the server's first NUL everything is plain traffic; the answer
    // text just before that NUL is not a message.
    const qsizetype nul = arrival.indexOf(Framing::Terminator);
    // Without a NUL, the server is still in plain mode and the whole arrival is one message.
    if (nul < 0) {
        deliver(arrival);
        return;
    }
    static const QByteArray answer = Framing::encode(Wire::CapsFraming);
    QByteArray before = arrival.left(nul);
    // The answer text is stripped, so only plain messages that came before it are delivered.
    if (before.endsWith(answer))
        before.chop(answer.size());
    if (!before.isEmpty())
        deliver(before);
    m_framed = true;
    // When the client wrote plain text during the wait, or never asked for framing, a lone NUL is
    // queued behind that text. It ends what the server holds as a framed piece, and because
    // m_framed is already set the drain writes it without waiting for the gap.
    if (m_sentPlainDuringWait || !m_awaitingFramingAnswer) {
        // Complete whatever plain text the server holds as a framed piece,
        // after any plain message still waiting for its gap.
        m_queue.append(QByteArray(1, Framing::Terminator));
        m_queuedBytes += 1;
        drainQueue();
    }
    const bool wasWaiting = m_awaitingFramingAnswer;
    if (wasWaiting)
        finishFramingWait();
    // Bytes after the first NUL are already framed input.
    if (nul + 1 < arrival.size())
        readFramed(arrival.mid(nul + 1));
}

void ChatSocket::readFramed(const QByteArray &bytes)
{
    // The decoder returns complete messages only and keeps a partial tail for the next arrival.
    const QList<QByteArray> messages = m_decoder.feed(bytes);
    for (const QByteArray &message : messages) {
        deliver(message);
        if (m_dropped || state() == Closed)
            return;
    }
    // A piece longer than MaxFramedPieceBytes ends the connection in the same way as too much
    // unsent output.
    if (m_decoder.overflowed())
        dropForBound();
}

void ChatSocket::switchToFramed()
{
    // Plain messages still waiting for their gap go out before the answer.
    m_queue.append(Framing::frame(Framing::encode(Wire::CapsFraming)));
    m_queuedBytes += m_queue.last().size();
    // Setting m_framed before the drain lets the queued plain messages and the answer go out now,
    // without waiting for the gap.
    m_framed = true;
    drainQueue();
}

bool ChatSocket::send(const QString &message)
{
    return sendEncoded(Framing::encode(message));
}

bool ChatSocket::sendEncoded(const QList<QByteArray> &messages)
{
    // Returns true once the bytes are queued. If the bound is exceeded, the connection is dropped,
    // and that is reported later through peerClosed.
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    for (const QByteArray &message : messages)
        enqueue(message);
    withinBound();
    return true;
}

bool ChatSocket::sendEncoded(const QByteArray &bytes)
{
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    enqueue(bytes);
    withinBound();
    return true;
}

void ChatSocket::enqueue(const QByteArray &bytes)
{
    // Anything written during the framing wait must later be completed with a NUL; see
    // readClientBeforeFraming.
    if (m_awaitingFramingAnswer)
        m_sentPlainDuringWait = true;
    if (m_framed) {
        // Framed messages need no gap: everything sent to this connection
        // while the event loop is busy leaves in one write when it returns.
        m_framedOut.append(bytes);
        m_framedOut.append(Framing::Terminator);
        m_queuedBytes += bytes.size() + 1;
        // At most one flush is posted per event-loop pass; messages added before it runs join the
        // same write.
        if (!m_flushPosted) {
            m_flushPosted = true;
            QMetaObject::invokeMethod(this, &ChatSocket::flushFramed, Qt::QueuedConnection);
        }
    } else {
        m_queue.append(bytes);
        m_queuedBytes += bytes.size();
        drainQueue();
    }
}

void ChatSocket::flushFramed()
{
    m_flushPosted = false;
    if (m_framedOut.isEmpty())
        return;
    // The buffer is moved out and replaced before writing, so messages enqueued while writing
    // start a new batch.
    const QByteArray out = std::move(m_framedOut);
    m_framedOut = QByteArray();
    m_queuedBytes -= out.size();
    // The byte count is given back even when the socket is no longer connected and nothing is
    // written.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        writeRaw(out);
    finishCloseIfDrained();
}

void ChatSocket::writeRaw(const QByteArray &bytes)
{
    // Marks when the plain gap starts for drainQueue.
    m_lastWrite.start();
    // While Qt holds nothing unsent, the bytes go straight to the kernel: one
    // system call, no buffering, no write notifier. What the kernel does not
    // take (a full send buffer) is left to Qt, which keeps the order.
    qsizetype sent = 0;
    // Direct sends happen only while Qt holds nothing unsent, so bytes never overtake earlier
    // buffered ones.
    if (m_socket->bytesToWrite() == 0) {
        const qintptr fd = m_socket->socketDescriptor();
        ssize_t n;
        do {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, MSG_DONTWAIT keeps the call
            // from blocking, and EINTR is retried.
            n = ::send(int(fd), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n == bytes.size())
            return;
        if (n > 0)
            sent = n;
    }
    // For 100 bytes of which the kernel took 60, the remaining 40 go to Qt. A failed send (n below
    // 0) hands all 100 to Qt.
    m_socket->write(bytes.constData() + sent, bytes.size() - sent);
    m_socket->flush();
}

void ChatSocket::drainQueue()
{
    while (!m_queue.isEmpty()) {
        // Only plain mode waits. With a 2000 µs gap and the last write 500 µs ago, the drain is
        // scheduled 1500 µs ahead.
        if (!m_framed && m_lastWrite.isValid()) {
            const qint64 waited = m_lastWrite.nsecsElapsed() / 1000;
            if (waited < g_plainGapMicroseconds) {
                scheduleDrain(g_plainGapMicroseconds - waited);
                return;
            }
        }
        const QByteArray next = m_queue.takeFirst();
        m_queuedBytes -= next.size();
        writeRaw(next);
        // A write that lost the connection discards the rest of the queue.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_queue.clear();
            m_queuedBytes = 0;
            return;
        }
    }
    // An emptied queue keeps the room of its deepest moment (a welcome of
    // a thousand names); give it back.
    if (m_queue.capacity() > 16)
        m_queue = QList<QByteArray>();
    // A close waiting for this queue to empty can now finish.
    finishCloseIfDrained();
}

// A close that waited for the unsent messages ends once they are out.
void ChatSocket::finishCloseIfDrained()
{
    // All three buffers must be empty: the plain queue, the framed batch and Qt's own write
    // buffer.
    if (m_closing && m_queue.isEmpty() && m_framedOut.isEmpty() && m_socket->bytesToWrite() == 0)
        finishClose();
}

void ChatSocket::scheduleDrain(qint64 waitMicroseconds)
{
    if (!m_gapTimer) {
        m_gapTimer = new QTimer(this);
        m_gapTimer->setSingleShot(true);
        m_gapTimer->setTimerType(Qt::PreciseTimer);
        connect(m_gapTimer, &QTimer::timeout, this, &ChatSocket::drainQueue);
    }
    // Waits are rounded up to whole milliseconds, so 1500 µs becomes 2 ms. A timer already running
    // keeps its earlier deadline.
    if (!m_gapTimer->isActive())
        m_gapTimer->start(int((waitMicroseconds + 999) / 1000));
}

qint64 ChatSocket::unsentBytes() const
{
    // Counts bytes held here as well as bytes Qt has not yet handed to the kernel.
    return m_queuedBytes + m_socket->bytesToWrite();
}

bool ChatSocket::withinBound()
{
    if (unsentBytes() <= Limits::MaxUnsentBytes)
        return true;
    dropForBound();
    return false;
}

void ChatSocket::dropForBound()
{
    // A repeated drop does nothing, so peerClosed is posted once.
    if (m_dropped)
        return;
    m_dropped = true;
    m_ownClose = true;
    resetConnectionState();
    // resetConnectionState clears m_dropped, so it is set again to keep onReadyRead ignoring input
    // and to keep later drops from repeating.
    m_dropped = true;
    m_socket->abort();
    // Reported from the event loop, never from inside the caller's send.
    QMetaObject::invokeMethod(this, &ChatSocket::peerClosed, Qt::QueuedConnection);
}

void ChatSocket::close()
{
    // On an unconnected socket, close only clears state.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        resetConnectionState();
        return;
    }
    // Repeated close calls during the drain are ignored.
    if (m_closing)
        return;
    m_closing = true;
    // Stopping the framing wait keeps connected from being emitted on a connection that is
    // closing.
    m_awaitingFramingAnswer = false;
    if (m_framingTimer)
        m_framingTimer->stop();
    // Sends any pending framed batch now instead of waiting for the posted flush.
    flushFramed();
    // The write may have lost the connection, which leaves nothing to close.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    // Nothing is pending, so the connection closes at once; otherwise it waits for the drain,
    // which is capped by CloseDrainMs before an abort.
    if (m_queue.isEmpty() && m_socket->bytesToWrite() == 0) {
        finishClose();
        return;
    }
    if (!m_closeTimer) {
        m_closeTimer = new QTimer(this);
        m_closeTimer->setSingleShot(true);
        connect(m_closeTimer, &QTimer::timeout, this, &ChatSocket::abort);
    }
    m_closeTimer->start(Limits::CloseDrainMs);
}

void ChatSocket::finishClose()
{
    // Marks the close as this side's own, so onDisconnected emits no peerClosed.
    m_ownClose = true;
    m_closing = false;
    if (m_closeTimer)
        m_closeTimer->stop();
    m_socket->disconnectFromHost();
    // disconnectFromHost may leave the socket closing; abort ends it at once.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
}

void ChatSocket::abort()
{
    m_ownClose = true;
    resetConnectionState();
    // resetConnectionState clears m_ownClose, so it is set again before the abort triggers
    // onDisconnected.
    m_ownClose = true;
    m_socket->abort();
}

void ChatSocket::onDisconnected()
{
    // The flag is read before resetConnectionState clears it.
    const bool ours = m_ownClose;
    resetConnectionState();
    if (!ours)
        emit peerClosed();
}

int ChatSocket::state() const
{
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState:
        return Closed;
    case QAbstractSocket::HostLookupState:
        return ResolvingHost;
    case QAbstractSocket::ConnectingState:
        return Connecting;
    case QAbstractSocket::ConnectedState:
        // A connected socket with a close in progress reports Closing.
        return m_closing ? Closing : Connected;
    case QAbstractSocket::BoundState:
        // A bound but unconnected socket reports Open.
        return Open;
    case QAbstractSocket::ClosingState:
        return Closing;
    default:
        return Open;
    }
}

QString ChatSocket::localAddress() const
{
    return dottedAddress(m_socket->localAddress());
}

QString ChatSocket::remoteAddress() const
{
    return dottedAddress(m_socket->peerAddress());
}

quint16 ChatSocket::localPort() const
{
    return m_socket->localPort();
}

QString ChatSocket::errorString() const
{
    return m_socket->errorString();
}
