/*
 * A test peer over one QTcpSocket that records what the server sends. A Framed client first sends
 * the framing request and waits for it to come back; after that, incoming bytes are split at each
 * NUL into the messages list and outgoing messages get a NUL appended. A Plain client never
 * frames, so everything it receives collects in raw. Each wait helper polls by spinning the event
 * loop every 5 ms, which is also the only time read() runs.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>

// A bare TCP peer for the relay tests. Framed peers see exact message
// boundaries; plain peers keep the raw byte stream, since in plain mode only
// the order of the bytes is certain.
class TestClient
{
public:
    enum Mode { Plain, Framed };

    explicit TestClient(Mode mode = Framed) : m_mode(mode)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
    }

    bool open(quint16 port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(3000))
            return false;
        if (m_mode == Framed) {
            socket.write(QByteArray("Caps framing", 12) + '\0');
            // Until m_framed is set, read() still appends to raw, which is where the echoed
            // request arrives.
            if (!waitForRaw(QByteArray("Caps framing", 12) + '\0'))
                return false;
            m_framed = true;
            // Bytes after the echo's NUL may already be framed messages that came in the same
            // read, so they move to the framed buffer instead of being lost.
            m_buffer = raw.mid(raw.indexOf('\0') + 1);
            raw.clear();
            parseBuffer();
        }
        return true;
    }

    void send(const QString &message)
    {
        QByteArray bytes = message.toUtf8();
        // Plain sends carry no terminator, so two quick sends may reach the server as one run of
        // bytes.
        if (m_framed)
            bytes.append('\0');
        socket.write(bytes);
        socket.flush();
    }

    void sendRaw(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }

    // Joins and waits for the whole welcome (through Msgday).
    bool join(const QString &name)
    {
        send(QStringLiteral("Join ") + name);
        return waitFor([](const QString &m) { return m.startsWith(QLatin1String("Msgday ")); });
    }

    template<typename Pred>
    bool waitFor(Pred pred, int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // The whole list is searched, including messages from before the call, so callers
            // clear it first when they need something new.
            for (const QString &m : qAsConst(messages))
                if (pred(m))
                    return true;
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
    }

    bool waitFor(const QString &message, int timeoutMs = 3000)
    {
        return waitFor([&](const QString &m) { return m == message; }, timeoutMs);
    }

    bool waitForRaw(const QByteArray &bytes, int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!raw.contains(bytes)) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    bool waitForClosed(int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        while (socket.state() != QAbstractSocket::UnconnectedState) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    // Lets in-flight traffic land, then returns what arrived and forgets it.
    QStringList settle(int ms = 150)
    {
        QTest::qWait(ms);
        QStringList got = messages;
        messages.clear();
        return got;
    }

    QTcpSocket socket;
    QStringList messages; // framed: one entry per message
    QByteArray raw;       // plain: every byte received, in order

private:
    void read()
    {
        const QByteArray data = socket.readAll();
        if (!m_framed) {
            raw.append(data);
            return;
        }
        m_buffer.append(data);
        parseBuffer();
    }

    void parseBuffer()
    {
        qsizetype nul;
        // Cuts off every complete piece and keeps a trailing piece without NUL for the next read:
        // a buffer of A, NUL, B gives the message A and keeps B; two NULs in a row give an empty
        // message.
        while ((nul = m_buffer.indexOf('\0')) >= 0) {
            messages.append(QString::fromUtf8(m_buffer.left(nul)));
            m_buffer.remove(0, nul + 1);
        }
    }

    Mode m_mode;
    bool m_framed = false;
    QByteArray m_buffer;
};
