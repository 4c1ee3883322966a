/*
 * Tests ChatSocket over loopback TCP in two arrangements: a ChatListener hands accepted
 * descriptors to a server-side ChatSocket, or a ChatSocket client connects to a bare QTcpServer
 * whose peer socket the test reads and writes by hand. In plain mode messages go out back to back
 * with no separator but with a minimum gap between writes. In framed mode, agreed through a "Caps
 * framing" exchange, each message ends in a NUL. The cases cover negotiation, fallback and late
 * answers, the unsent-bytes bound, orderly close, peer close and reuse after close.
 */
#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

#include "ChatListener.h"
#include "ChatSocket.h"
#include "Limits.h"

// The socket pair under test: a ChatSocket accepted by a ChatListener.
struct AcceptedPair {
    ChatListener listener;
    ChatSocket server;
    bool listen()
    {
        // Port 0 lets the system pick a free port, which connectPeer reads back from localPort.
        listener.setLocalPort(0);
        // Each connectionRequest carries a socket descriptor that the one server ChatSocket
        // adopts, which is also how it takes a new connection after closing.
        QObject::connect(&listener, &ChatListener::connectionRequest,
                         [this](qintptr id) { server.accept(id); });
        return listener.listen();
    }

    // Connects a bare peer and waits until the server side took it.
    bool connectPeer(QTcpSocket &peer)
    {
        peer.connectToHost(QStringLiteral("127.0.0.1"), listener.localPort());
        // Both must hold: the bare peer's TCP connect and the server ChatSocket reporting
        // Connected, each within 3 seconds.
        return peer.waitForConnected(3000)
               && QTest::qWaitFor([this] { return server.state() == ChatSocket::Connected; }, 3000);
    }
};

// A ChatSocket client talking to a bare TCP peer that answers by hand.
struct ClientAndBarePeer {
    QTcpServer server;
    ChatSocket client;
    // The pending connection taken from QTcpServer is a child of the server, so it is not deleted
    // here.
    QTcpSocket *peer = nullptr;
    // The spies exist from construction onward, so a connected or dataArrival emitted during
    // connectAndWait is not missed.
    QSignalSpy connected{&client, &ChatSocket::connected};
    QSignalSpy got{&client, &ChatSocket::dataArrival};

    // Connects and waits until the client gave up waiting for an answer.
    bool connectAndWait()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        client.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }, 3000))
            return false;
        peer = server.nextPendingConnection();
        // The bare peer never answers the capability message, so this waits for the client to give
        // up and report connected anyway.
        return QTest::qWaitFor([this] { return connected.count() == 1; }, 2000);
    }
};

class TestChatSocket : public QObject
{
    Q_OBJECT
private slots:
    void plainWritesKeepOrderAndGap()
    {
        AcceptedPair pair;
        QVERIFY(pair.listen());
        QTcpSocket reader;
        QVERIFY(pair.connectPeer(reader));

        QByteArray expected;
        QElapsedTimer clock;
        clock.start();
        // Twenty plain sends; the expected stream is their UTF-8 bytes joined with nothing in
        // between.
        for (int k = 0; k < 20; ++k) {
            const QString m = QStringLiteral("Message a:%1").arg(k);
            QVERIFY(pair.server.send(m));
            expected += m.toUtf8();
        }
        QByteArray got;
        // Reads accumulate across retries until at least the expected number of bytes has arrived.
        QTRY_VERIFY((got += reader.readAll()).size() >= expected.size());
        QCOMPARE(got, expected);
        // 19 gaps lie between 20 messages.
        QVERIFY(clock.nsecsElapsed() / 1000 >= 19 * qint64(ChatSocket::plainGapMicroseconds()));
        QVERIFY(!got.contains('\0'));
    }

    void clientNegotiatesFraming()
    {
        AcceptedPair pair;
        QVERIFY(pair.listen());
        ChatSocket client;
        QSignalSpy connected(&client, &ChatSocket::connected);
        QSignalSpy clientGot(&client, &ChatSocket::dataArrival);
        QSignalSpy serverGot(&pair.server, &ChatSocket::dataArrival);
        QElapsedTimer clock;
        clock.start();
        client.connectToHost(QStringLiteral("127.0.0.1"), pair.listener.localPort());
        QTRY_COMPARE(connected.count(), 1);
        // Connecting well before the framing wait ends shows the listener's answer came instead of
        // a timeout.
        QVERIFY(clock.elapsed() < Limits::FramingWaitMs);
        QVERIFY(client.isFramed());
        QVERIFY(pair.server.isFramed());
        QCOMPARE(client.state(), int(ChatSocket::Connected));

        // Sends in both directions are interleaved. Each side must still receive its 50 messages
        // whole and in order, which the indexed comparison checks.
        for (int k = 0; k < 50; ++k) {
            QVERIFY(client.send(QStringLiteral("Message a:%1").arg(k)));
            QVERIFY(pair.server.send(QStringLiteral("Message b:%1").arg(k)));
        }
        QTRY_COMPARE(serverGot.count(), 50);
        QTRY_COMPARE(clientGot.count(), 50);
        for (int k = 0; k < 50; ++k) {
            QCOMPARE(serverGot[k][0].toString(), QStringLiteral("Message a:%1").arg(k));
            QCOMPARE(clientGot[k][0].toString(), QStringLiteral("Message b:%1").arg(k));
        }
    }

    // A server that does not know the extension never answers: the client
    // goes on in plain mode after its short wait.
    void clientFallsBackToPlain()
    {
        ClientAndBarePeer mute;
        QVERIFY(mute.connectAndWait());
        QVERIFY(!mute.client.isFramed());
        QVERIFY(mute.client.send(QStringLiteral("Join x")));
        QByteArray seen;
        QTRY_VERIFY((seen += mute.peer->readAll()).endsWith("Join x"));
        // The client first sent "Caps framing" and a NUL, then its plain message without a
        // terminator: 12 + 1 + 6 = 19 bytes.
        QCOMPARE(seen, QByteArray("Caps framing\0Join x", 19));
        // The peer's plain reply has no NUL and still arrives as one message.
        mute.peer->write("Welcome Old");
        QTRY_COMPARE(mute.got.count(), 1);
        QCOMPARE(mute.got[0][0].toString(), QStringLiteral("Welcome Old"));
    }

    // The answer arrives late, after a plain message went out: the client
    // completes it with a lone NUL and switches.
    void lateAnswerCompletesPlainMessage()
    {
        ClientAndBarePeer slow;
        QVERIFY(slow.connectAndWait());
        ChatSocket &client = slow.client;
        QTcpSocket *peer = slow.peer;
        QSignalSpy &got = slow.got;
        QVERIFY(client.send(QStringLiteral("Join late")));
        QByteArray seen;
        QTRY_VERIFY((seen += peer->readAll()).endsWith("Join late"));
        // 27 bytes are the 12-byte answer, a NUL, the 13-byte "UserList late" and a NUL. Only the
        // second piece must surface as data.
        peer->write(QByteArray("Caps framing\0UserList late\0", 27));
        QTRY_COMPARE(got.count(), 1);
        QCOMPARE(got[0][0].toString(), QStringLiteral("UserList late"));
        QVERIFY(client.isFramed());
        // After switching, the client sends a lone NUL, so the earlier plain message reads as
        // terminated.
        QTRY_VERIFY((seen += peer->readAll()).endsWith(QByteArray("Join late\0", 10)));
    }

    void unsentBoundDropsTheConnection()
    {
        AcceptedPair pair;
        QVERIFY(pair.listen());
        QTcpSocket sleepy;
        // A one-byte read buffer slows the peer's reading so the server's unsent bytes pile up.
        sleepy.setReadBufferSize(1);
        QVERIFY(pair.connectPeer(sleepy));
        QSignalSpy closed(&pair.server, &ChatSocket::peerClosed);
        // Each message is the command prefix plus 64 KiB of filler.
        const QString big = QStringLiteral("Message a:") + QString(64 * 1024, QLatin1Char('x'));
        int sent = 0;
        // Sends until the server drops the connection. The cap of 1000 sends, about 64 MiB, ends
        // the loop if the bound never triggers.
        while (pair.server.state() == ChatSocket::Connected && sent < 1000) {
            pair.server.send(big);
            ++sent;
        }
        QVERIFY(sent < 1000);
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(pair.server.state(), int(ChatSocket::Closed));
        // Dropping the connection also discards whatever was still queued.
        QVERIFY(pair.server.unsentBytes() == 0);
    }

    void closeSendsWhatIsQueuedFirst()
    {
        AcceptedPair pair;
        QVERIFY(pair.listen());
        QTcpSocket reader;
        QVERIFY(pair.connectPeer(reader));
        QSignalSpy closed(&pair.server, &ChatSocket::peerClosed);
        // Both queued messages must still go out after close, while a send after close is refused.
        pair.server.send(QStringLiteral("UKicked alice"));
        pair.server.send(QStringLiteral("Second one"));
        pair.server.close();
        QVERIFY(!pair.server.send(QStringLiteral("too late")));
        QByteArray got;
        // The reader stops waiting either when both messages arrived or when the connection is
        // gone; the readAll after it picks up any rest.
        QTRY_VERIFY(reader.state() == QAbstractSocket::UnconnectedState
                    || (got += reader.readAll()).endsWith("Second one"));
        got += reader.readAll();
        QCOMPARE(got, QByteArray("UKicked aliceSecond one"));
        QTRY_COMPARE(pair.server.state(), int(ChatSocket::Closed));
        // A close this side asked for does not emit peerClosed.
        QCOMPARE(closed.count(), 0);
    }

    void peerCloseIsReported()
    {
        AcceptedPair pair;
        QVERIFY(pair.listen());
        // Created on the heap so it can be aborted and then deleted at the end, after the next
        // connection is checked.
        auto *peer = new QTcpSocket(this);
        QVERIFY(pair.connectPeer(*peer));
        QCOMPARE(pair.server.remoteAddress(), QStringLiteral("127.0.0.1"));
        QSignalSpy closed(&pair.server, &ChatSocket::peerClosed);
        peer->abort();
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(pair.server.state(), int(ChatSocket::Closed));
        // A closed socket takes the next connection.
        QTcpSocket next;
        next.connectToHost(QStringLiteral("127.0.0.1"), pair.listener.localPort());
        QVERIFY(next.waitForConnected(3000));
        QTRY_COMPARE(pair.server.state(), int(ChatSocket::Connected));
        delete peer;
    }

    void sendOnClosedSocketFails()
    {
        // A default-constructed socket starts Closed, refuses to send, and tolerates repeated
        // close calls.
        ChatSocket socket;
        QCOMPARE(socket.state(), int(ChatSocket::Closed));
        QVERIFY(!socket.send(QStringLiteral("Join x")));
        socket.close();
        socket.close();
        QCOMPARE(socket.state(), int(ChatSocket::Closed));
    }
};

QTEST_GUILESS_MAIN(TestChatSocket)
#include "tst_chatsocket.moc"
