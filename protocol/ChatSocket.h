#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include "Framing.h"

class QTcpSocket;
class QTimer;

// One chat connection, with the events and state codes both programs rely on.
//
// Messages stay whole: in plain mode every message is one write, flushed at
// once with TCP_NODELAY, and consecutive messages leave a small gap between
// them; in framed mode (asked for by a client with "Caps framing" and a NUL)
// every message ends with a NUL byte and input is buffered. The order of the
// messages handed to send() is the order on the wire.
class ChatSocket : public QObject
{
    Q_OBJECT
public:
    // State codes, as the programs read them.
    enum State {
        Closed = 0,
        Open = 1,
        ResolvingHost = 4,
        Connecting = 6,
        Connected = 7,
        Closing = 8,
    };

    explicit ChatSocket(QObject *parent = nullptr);
    ~ChatSocket() override;

    // Server side: takes over an accepted connection. A socket that is not
    // closed refuses it. The peer may switch this connection to framed mode.
    bool accept(qintptr requestId);

    // Client side: opens a connection. With requestFraming the socket asks the
    // server for framed mode and raises connected() once the server answered,
    // or after a short wait when it does not.
    void connectToHost(const QString &host, quint16 port, bool requestFraming = true);

    // Queues one message. False when the socket is not connected.
    bool send(const QString &message);
    // The same for a message already in wire text (one encoding for many receivers).
    bool sendEncoded(const QByteArray &message);
    // Several messages in order; in framed mode they leave in one write.
    bool sendEncoded(const QList<QByteArray> &messages);

    // Closes after the unsent messages went out (aborted if that stalls).
    void close();
    // Closes at once; unsent messages are dropped.
    void abort();

    int state() const;
    bool isFramed() const { return m_framed; }
    qint64 unsentBytes() const;
    QString localAddress() const;
    QString remoteAddress() const;
    quint16 localPort() const;
    QString errorString() const;

    // Least time between two plain messages (default Limits::PlainGapMicroseconds).
    static void setPlainGapMicroseconds(int microseconds);
    static int plainGapMicroseconds();

signals:
    void connected();
    // One message, as it arrived.
    void dataArrival(const QString &message);
    // The connection ended without our close: the peer closed it, it failed,
    // or it was dropped for passing a bound.
    void peerClosed();

private:
    void resetConnectionState();
    void configureSocket();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void deliver(const QByteArray &message);
    void readPlain(const QByteArray &arrival);
    void readClientBeforeFraming(const QByteArray &arrival);
    void readFramed(const QByteArray &bytes);
    void switchToFramed();
    void finishFramingWait();
    void enqueue(const QByteArray &bytes);
    void flushFramed();
    void writeRaw(const QByteArray &bytes);
    void drainQueue();
    void scheduleDrain(qint64 waitMicroseconds);
    bool withinBound();
    void dropForBound();
    void finishClose();
    void finishCloseIfDrained();

    QTcpSocket *m_socket;
    QTimer *m_gapTimer = nullptr;
    QTimer *m_framingTimer = nullptr;
    QTimer *m_closeTimer = nullptr;
    QList<QByteArray> m_queue;       // plain messages waiting for their gap
    QByteArray m_framedOut;          // framed messages waiting for the loop to return
    qint64 m_queuedBytes = 0;
    QElapsedTimer m_lastWrite;
    Framing::Decoder m_decoder;
    bool m_clientRole = false;
    bool m_framed = false;
    bool m_awaitingFramingAnswer = false;
    bool m_sentPlainDuringWait = false;
    bool m_closing = false;     // close() asked for; draining
    bool m_ownClose = false;    // the coming disconnect is ours
    bool m_dropped = false;     // a bound was passed
    bool m_flushPosted = false; // a flush of m_framedOut is on its way
};
