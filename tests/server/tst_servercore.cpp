/*
 * Drives a ServerCore in-process over loopback TCP with TestClient peers and checks the relay
 * protocol end to end: joining, chat, private messages, leaving and dropping, operator login and
 * its Prompt commands, kicks, stop and restart, slot limits, slow readers and framed, plain and
 * malformed input. Each test gets a fresh core from init() on a free port with a known name,
 * message of the day and operator password, and cleanup() destroys it. joined() and login() bring
 * a peer to a known state with its message list emptied, so the checks that follow see only new
 * traffic.
 */
#include <QtTest>

#include <memory>

#include "ServerCore.h"
#include "TestClient.h"

using Clients = std::vector<std::unique_ptr<TestClient>>;

class TestServerCore : public QObject
{
    Q_OBJECT

private:
    // Rebuilt before every test function and destroyed after it, so no connection or slot outlives
    // a test.
    std::unique_ptr<ServerCore> core;
    quint16 port = 0;

    // Returns null on any failed step. A Plain peer has no message list to watch, so its join is
    // confirmed by Msgday turning up in raw, which is left as received.
    std::unique_ptr<TestClient> joined(const QString &name, TestClient::Mode mode = TestClient::Framed)
    {
        auto client = std::make_unique<TestClient>(mode);
        if (!client->open(port))
            return nullptr;
        if (mode == TestClient::Framed && !client->join(name))
            return nullptr;
        if (mode == TestClient::Plain) {
            client->send(QStringLiteral("Join ") + name);
            if (!client->waitForRaw("Msgday "))
                return nullptr;
        }
        // Drops the welcome so callers start from an empty list.
        client->messages.clear();
        return client;
    }

    bool login(TestClient &client, const QString &password = QStringLiteral("s3cret"))
    {
        client.send(QStringLiteral("Prompt Login:") + password);
        return client.waitFor(QStringLiteral("PMMessage Server|You are logged in as operator"));
    }

private slots:
    void init()
    {
        // Port 0 lets the system pick a free port, read back below.
        core = std::make_unique<ServerCore>(0);
        core->setServerName(QStringLiteral("Office"));
        core->setMessageOfTheDay(QStringLiteral("Hello all"));
        core->setOperatorPassword(QStringLiteral("s3cret"));
        QCOMPARE(core->start(), ServerCore::StartResult::Started);
        port = core->listeningPort();
        QVERIFY(port != 0);
    }

    void cleanup() { core.reset(); }

    void startRequiresName()
    {
        ServerCore other(0);
        QSignalSpy running(&other, &ServerCore::runningChanged);
        // With no name set, start() refuses before listening and emits no runningChanged.
        QCOMPARE(other.start(), ServerCore::StartResult::NameMissing);
        QVERIFY(!other.isListening());
        QCOMPARE(other.statusText(), QStringLiteral("Closed..."));
        QCOMPARE(running.count(), 0);
    }

    void failedListenIsReported()
    {
        // A second core on the port the fixture's core already holds must fail to bind.
        ServerCore other(port);
        other.setServerName(QStringLiteral("Second"));
        QSignalSpy failed(&other, &ServerCore::listenFailed);
        QCOMPARE(other.start(), ServerCore::StartResult::ListenFailed);
        QVERIFY(!other.isListening());
        QCOMPARE(failed.count(), 1);
        // The status carries the port and then the system's reason.
        QVERIFY(other.statusText().startsWith(QStringLiteral("Could not listen on port %1: ").arg(port)));
        QVERIFY(other.statusText() != QStringLiteral("Waiting for Connections..."));
    }

    void joinSequence()
    {
        QCOMPARE(core->statusText(), QStringLiteral("Waiting for Connections..."));
        TestClient alice;
        QVERIFY(alice.open(port));
        alice.send(QStringLiteral("Join alice"));
        QVERIFY(alice.waitFor(QStringLiteral("Msgday Hello all")));
        // A joiner gets one UserList per joined name, itself included, then Welcome with the
        // server name, and Msgday last.
        QCOMPARE(alice.settle(), (QStringList{"UserList alice", "Welcome Office", "Msgday Hello all"}));

        TestClient anna;
        QVERIFY(anna.open(port));
        anna.send(QStringLiteral("Join Anna Maria"));
        QVERIFY(anna.waitFor(QStringLiteral("Msgday Hello all")));
        // Names with blanks are kept whole; the earlier user is listed first.
        QCOMPARE(anna.settle(), (QStringList{"UserList alice", "UserList Anna Maria",
                                             "Welcome Office", "Msgday Hello all"}));
        QCOMPARE(alice.settle(), (QStringList{"Joined Anna Maria"}));
        QCOMPARE(core->userList(), (QStringList{"alice", "Anna Maria"}));
        QCOMPARE(core->userCount(), 2);
        // Each joined name with its slot number, each line ending in CR LF.
        QCOMPARE(core->usersIndexText(), QStringLiteral("alice(1)\r\nAnna Maria(2)\r\n"));
    }

    void joinRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reply");
        QTest::newRow("taken") << "bob" << "ErrUsername bob";
        // An empty name is refused with the same reply word and nothing after the blank.
        QTest::newRow("empty") << "" << "ErrUsername ";
    }

    void joinRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, reply);
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(bob);
        TestClient other;
        QVERIFY(other.open(port));
        other.send(QStringLiteral("Join ") + name);
        QVERIFY(other.waitFor(reply));
        // The refused Join adds nobody.
        QCOMPARE(core->userCount(), 1);
        // The connection stays open and may try another name; letter case counts.
        other.send(QStringLiteral("Join Bob"));
        QVERIFY(other.waitFor(QStringLiteral("Msgday Hello all")));
        QCOMPARE(core->userList(), (QStringList{"bob", "Bob"}));
    }

    void chatRelayAndSenderCheck()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(alice && bob);
        TestClient stranger;
        QVERIFY(stranger.open(port));
        // Drops the Joined notice for bob so only the chat line is awaited.
        alice->settle();

        alice->send(QStringLiteral("Message alice:see: here"));
        // The line reaches every connection, including one that never joined.
        for (TestClient *c : {alice.get(), bob.get(), &stranger})
            QVERIFY(c->waitFor(QStringLiteral("Message alice:see: here")));
        alice->settle();
        bob->settle();
        stranger.settle();

        // Ignored: wrong sender, unjoined sender, lower-case word, no blank,
        // unknown word.
        bob->send(QStringLiteral("Message alice:forged"));
        stranger.send(QStringLiteral("Message :nobody"));
        alice->send(QStringLiteral("message alice:lower"));
        alice->send(QStringLiteral("Messagealice:x"));
        alice->send(QStringLiteral("Shout alice:x"));
        bob->send(QStringLiteral("Leave alice"));
        // A longer wait gives the ignored lines more time to show up if they were relayed.
        QVERIFY(alice->settle(300).isEmpty());
        QVERIFY(bob->settle().isEmpty());
        QVERIFY(stranger.settle().isEmpty());
        // The Leave sent under another user's name removed nobody.
        QCOMPARE(core->userList(), (QStringList{"alice", "bob"}));
    }

    void privateMessages()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        auto carol = joined(QStringLiteral("carol"));
        QVERIFY(alice && bob && carol);
        alice->settle();
        bob->settle();

        // The request names the target before the colon and the sender before the bar; both the
        // target and the sender get PMMessage sender|text.
        alice->send(QStringLiteral("PMMessage bob:alice|at 10:30"));
        QVERIFY(bob->waitFor(QStringLiteral("PMMessage alice|at 10:30")));
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage alice|at 10:30")));
        QVERIFY(carol->settle().isEmpty());
        alice->settle();

        alice->send(QStringLiteral("PMMessage alice:alice|me"));
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage alice|me")));
        // Sender and target are the same connection, so it gets both copies.
        QCOMPARE(alice->settle(), (QStringList{"PMMessage alice|me", "PMMessage alice|me"}));

        alice->send(QStringLiteral("PMMessage nobody:alice|hello?"));
        // An unknown target is answered with PMError and the name asked for.
        QVERIFY(alice->waitFor(QStringLiteral("PMError nobody")));

        // An empty target reaches nobody, not the connections that have no name.
        TestClient stranger;
        QVERIFY(stranger.open(port));
        alice->send(QStringLiteral("PMMessage :alice|psst"));
        QVERIFY(alice->waitFor(QStringLiteral("PMError ")));
        QVERIFY(stranger.settle().isEmpty());

        bob->settle();
        // The claimed sender is not the one on this connection, so the message is dropped without
        // even an error reply.
        bob->send(QStringLiteral("PMMessage carol:alice|forged"));
        QVERIFY(carol->settle().isEmpty());
        QVERIFY(bob->settle().isEmpty());
    }

    void leaveAndSlotReuse()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        auto carol = joined(QStringLiteral("carol"));
        QVERIFY(alice && bob && carol);
        bob->settle();
        carol->settle();

        alice->send(QStringLiteral("Leave alice"));
        // Leave makes the server close the leaver's connection.
        QVERIFY(alice->waitForClosed());
        QVERIFY(bob->waitFor(QStringLiteral("Left alice")));
        QVERIFY(carol->waitFor(QStringLiteral("Left alice")));
        QCOMPARE(core->userList(), (QStringList{"bob", "carol"}));
        QCOMPARE(core->userCount(), 2);

        auto dave = joined(QStringLiteral("dave"));
        QVERIFY(dave);
        // The freed slot 1 goes to the next joiner, so dave lists before bob and the highest index
        // stays 3.
        QCOMPARE(core->usersIndexText(), QStringLiteral("dave(1)\r\nbob(2)\r\ncarol(3)\r\n"));
        QCOMPARE(core->highestSlotIndex(), 3);
    }

    // A peer that goes away without Leave leaves all the same.
    void dropWithoutLeave()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(alice && bob);
        bob->settle();
        alice->socket.abort();
        QVERIFY(bob->waitFor(QStringLiteral("Left alice")));
        QCOMPARE(core->userList(), (QStringList{"bob"}));
        QCOMPARE(core->userCount(), 1);
        // Polled, since the slot is released some time after the drop is seen.
        QTRY_COMPARE(core->slotState(1), 0);
        auto again = joined(QStringLiteral("alice"));
        QVERIFY(again);
        // The rejoined alice takes slot 1 again, ahead of bob in slot 2.
        QCOMPARE(core->usersIndexText(), QStringLiteral("alice(1)\r\nbob(2)\r\n"));

        // An unjoined connection that drops is just freed: nobody is told.
        TestClient stranger;
        QVERIFY(stranger.open(port));
        bob->settle();
        stranger.socket.abort();
        QVERIFY(bob->settle(200).isEmpty());
        QCOMPARE(core->userCount(), 2);
    }

    // One connection holds one name: a second accepted Join replaces it.
    void secondJoinReplacesName()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(alice && bob);
        bob->settle();
        alice->settle();
        alice->send(QStringLiteral("Join alicia"));
        QVERIFY(alice->waitFor(QStringLiteral("Msgday Hello all")));
        // The renamed connection gets the whole welcome again, with the new name now listed after
        // bob.
        QCOMPARE(alice->settle(), (QStringList{"UserList bob", "UserList alicia",
                                               "Welcome Office", "Msgday Hello all"}));
        // Others see the rename as a leave of the old name followed by a join of the new one.
        QCOMPARE(bob->settle(), (QStringList{"Left alice", "Joined alicia"}));
        QCOMPARE(core->userList(), (QStringList{"bob", "alicia"}));
        QCOMPARE(core->userCount(), 2);
        // The old name no longer matches this connection, so only the second line is relayed.
        alice->send(QStringLiteral("Message alice:old name"));
        alice->send(QStringLiteral("Message alicia:new name"));
        QVERIFY(bob->waitFor(QStringLiteral("Message alicia:new name")));
        QCOMPARE(bob->settle(), (QStringList{"Message alicia:new name"}));
    }

    void operatorLogin()
    {
        auto alice = joined(QStringLiteral("alice"));
        QVERIFY(alice);
        // Not entitled: nothing happens.
        alice->send(QStringLiteral("Prompt Help:"));
        QVERIFY(alice->settle(200).isEmpty());

        alice->send(QStringLiteral("Prompt Login:wrong"));
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage Server|Wrong operator password")));
        QVERIFY(login(*alice));
        // isEntitled takes a slot number; alice joined first and holds slot 1.
        QVERIFY(core->isEntitled(1));
        alice->settle();
        alice->send(QStringLiteral("Prompt Help:anything"));
        // The help text lists four commands, one per CR LF-separated line.
        QVERIFY(alice->waitFor(QStringLiteral(
            "PMMessage Server|KickUser:Username\r\nServerInfo:username\r\nGetIP:username\r\nHelp:username")));
        alice->settle();
        // Without the colon there is no reply at all.
        alice->send(QStringLiteral("Prompt Help"));
        QVERIFY(alice->settle(200).isEmpty());

        // Entitlement ends with the connection.
        alice->send(QStringLiteral("Leave alice"));
        QVERIFY(alice->waitForClosed());
        auto again = joined(QStringLiteral("alice"));
        QVERIFY(again);
        // The rejoined name sits in slot 1 again, and the login made on the closed connection does
        // not carry over.
        QTRY_VERIFY(!core->isEntitled(1));
        again->send(QStringLiteral("Prompt Help:"));
        QVERIFY(again->settle(200).isEmpty());
    }

    void loginLimits()
    {
        auto alice = joined(QStringLiteral("alice"));
        QVERIFY(alice);
        // Three wrong guesses, each answered, use up this connection's attempts.
        for (int k = 0; k < 3; ++k)
            alice->send(QStringLiteral("Prompt Login:guess%1").arg(k));
        QTRY_COMPARE(alice->messages.count(QStringLiteral("PMMessage Server|Wrong operator password")), 3);
        alice->settle();
        // After three wrong passwords even the right one is refused.
        alice->send(QStringLiteral("Prompt Login:s3cret"));
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage Server|Wrong operator password")));
        QVERIFY(!core->isEntitled(1));

        // No password set entitles nobody, not even with an empty one.
        core->setOperatorPassword(QString());
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(bob);
        bob->send(QStringLiteral("Prompt Login:"));
        QVERIFY(bob->waitFor(QStringLiteral("PMMessage Server|Wrong operator password")));
        // bob joined second and holds slot 2.
        QVERIFY(!core->isEntitled(2));

        // A connection that has not joined gets nothing.
        TestClient stranger;
        QVERIFY(stranger.open(port));
        stranger.send(QStringLiteral("Prompt Login:s3cret"));
        QVERIFY(stranger.settle(200).isEmpty());
    }

    void serverInfoAndGetIP()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(alice && bob);
        QVERIFY(login(*alice));
        alice->settle();
        alice->send(QStringLiteral("Prompt ServerInfo:"));
        QVERIFY(alice->waitFor([](const QString &m) { return m.startsWith("PMMessage Server|Server IP/Port"); }));
        // Strips the PMMessage Server| prefix to keep only the info text, split below on CR LF.
        const QString info = alice->settle().constFirst().mid(QStringLiteral("PMMessage Server|").size());
        const QStringList lines = info.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Server IP/Port: ") + core->ipPortText());
        // ipPortText ends with the real listening port.
        QVERIFY(lines[0].endsWith(QStringLiteral(":%1").arg(port)));
        QCOMPARE(lines[1], QStringLiteral("User Count: 2"));
        QCOMPARE(lines[2], QStringLiteral("Server Vesion: Version: 1.0.0"));
        QCOMPARE(lines[3], QStringLiteral("Server Start Time: ") + core->startTime());

        alice->send(QStringLiteral("Prompt GetIP:bob"));
        // Every peer connects over loopback, so bob's address is 127.0.0.1.
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage Server|127.0.0.1")));
        alice->send(QStringLiteral("Prompt GetIP:nobody"));
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage Server|None")));
        // Asked directly with an empty name, the core also answers None.
        QCOMPARE(core->GetIP(QString()), QStringLiteral("None"));
    }

    void kickThroughPrompt()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        auto carol = joined(QStringLiteral("carol"));
        QVERIFY(alice && bob && carol);
        QVERIFY(login(*alice));
        alice->settle();
        bob->settle();
        carol->settle();

        alice->send(QStringLiteral("Prompt KickUser:bob"));
        QVERIFY(bob->waitForClosed());
        // The kicked user had been settled, so UKicked with the kicker's name is the only thing it
        // got before the close.
        QCOMPARE(bob->messages, (QStringList{"UKicked alice"}));
        QVERIFY(carol->waitFor(QStringLiteral("Kicked bob")));
        // The kicker is told as well, like every remaining user.
        QCOMPARE(alice->settle(), (QStringList{"Kicked bob"}));
        QCOMPARE(core->userList(), (QStringList{"alice", "carol"}));
        QCOMPARE(core->userCount(), 2);

        // A name nobody holds changes nothing and gets no reply.
        alice->send(QStringLiteral("Prompt KickUser:nobody"));
        QVERIFY(alice->settle(200).isEmpty());
    }

    void unkickable()
    {
        // The operator's joined name is Server, the same kicker name passed to KickUser below.
        auto alice = joined(QStringLiteral("Server"));
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(alice && bob);
        QVERIFY(login(*alice));
        alice->settle();
        alice->send(QStringLiteral("Prompt MakemeUnKickable:bob"));
        alice->send(QStringLiteral("Prompt MakemeUnKickable:bob"));
        QTRY_COMPARE(alice->messages.count(QStringLiteral("PMMessage Server|You are unkickable")), 2);
        // Duplicates are kept: each request adds one entry.
        QCOMPARE(core->unkickableList(), (QStringList{"bob", "bob"}));
        alice->settle();

        // A client named "Server" is refused like any other.
        alice->send(QStringLiteral("Prompt KickUser:bob"));
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage Server|User bobis unkickable")));
        QCOMPARE(core->userList(), (QStringList{"Server", "bob"}));

        // The operator's own kick still works and clears both entries.
        core->KickUser(QStringLiteral("bob"), QStringLiteral("Server"), true);
        QVERIFY(bob->waitForClosed());
        QCOMPARE(bob->messages.last(), QStringLiteral("UKicked Server"));
        // Kicking bob removes every entry for the name, both duplicates included.
        QVERIFY(core->unkickableList().isEmpty());
        QCOMPARE(core->userList(), (QStringList{"Server"}));
    }

    void stopAndStartAgain()
    {
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(alice && bob);
        QVERIFY(login(*alice));
        alice->send(QStringLiteral("Prompt MakemeUnKickable:zed"));
        QVERIFY(alice->waitFor(QStringLiteral("PMMessage Server|You are unkickable")));

        QSignalSpy running(core.get(), &ServerCore::runningChanged);
        core->stop();
        // stop() emits runningChanged once, before returning.
        QCOMPARE(running.count(), 1);
        QCOMPARE(core->statusText(), QStringLiteral("Closed..."));
        QVERIFY(alice->waitForClosed());
        QVERIFY(bob->waitForClosed());
        QVERIFY(core->userList().isEmpty());
        QCOMPARE(core->userCount(), 0);
        // Connections and users go with the stop, but the unkickable list survives it.
        QCOMPARE(core->unkickableList(), (QStringList{"zed"}));

        QCOMPARE(core->start(), ServerCore::StartResult::Started);
        // Re-read: the core was built with port 0, and a new listen need not land on the old port.
        port = core->listeningPort();
        auto carol = joined(QStringLiteral("carol"));
        QVERIFY(carol);
        // Slot numbering starts again at 1.
        QCOMPARE(core->usersIndexText(), QStringLiteral("carol(1)\r\n"));
    }

    // A peer that stops reading is dropped once its unsent data passes the
    // bound; the others go on.
    void slowReaderIsDropped()
    {
        auto alice = joined(QStringLiteral("alice"));
        QVERIFY(alice);
        TestClient sleepy(TestClient::Framed);
        QVERIFY(sleepy.open(port));
        sleepy.send(QStringLiteral("Join sleepy"));
        QVERIFY(sleepy.waitFor(QStringLiteral("Msgday Hello all")));
        // Stop reading entirely.
        sleepy.socket.setReadBufferSize(1);
        QObject::disconnect(&sleepy.socket, nullptr, nullptr, nullptr);
        alice->settle();

        // About 60 KB per line fills the system buffers on both sides quickly, so the server's own
        // backlog for sleepy has to grow.
        const QString line = QStringLiteral("Message alice:") + QString(60000, QLatin1Char('x'));
        QElapsedTimer clock;
        clock.start();
        // Sends until the server reports the leave, giving up after 20 s.
        while (!alice->messages.contains(QStringLiteral("Left sleepy")) && clock.elapsed() < 20000) {
            alice->send(line);
            QTest::qWait(2);
            // alice gets her own lines back; dropping them keeps the list small and the Left check
            // cheap.
            alice->messages.removeAll(line);
        }
        QVERIFY(alice->messages.contains(QStringLiteral("Left sleepy")));
        QCOMPARE(core->userList(), (QStringList{"alice"}));
        alice->settle();
        alice->send(QStringLiteral("Message alice:still here"));
        // The sender, whose lines were relayed throughout, keeps working.
        QVERIFY(alice->waitFor(QStringLiteral("Message alice:still here")));
    }

    // With every slot index taken a new connection is closed at once.
    void fullSlotsRefuse()
    {
        // Two slots: the two joins below fill them.
        core->setSlotLimit(2);
        auto alice = joined(QStringLiteral("alice"));
        auto bob = joined(QStringLiteral("bob"));
        QVERIFY(alice && bob);
        TestClient third(TestClient::Plain);
        // Connected directly with no framing request, since the server closes this socket before
        // it could answer one.
        third.socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(third.waitForClosed());
        // The refused connection took no slot.
        QCOMPARE(core->highestSlotIndex(), 2);
        alice->send(QStringLiteral("Message alice:still fine"));
        QVERIFY(bob->waitFor(QStringLiteral("Message alice:still fine")));
        // A freed slot takes the next one.
        bob->send(QStringLiteral("Leave bob"));
        QVERIFY(bob->waitForClosed());
        // Polled until slot 2 is released, so carol can take it.
        QTRY_COMPARE(core->slotState(2), 0);
        auto carol = joined(QStringLiteral("carol"));
        QVERIFY(carol);
    }

    void framedInput()
    {
        auto alice = joined(QStringLiteral("alice"));
        QVERIFY(alice);
        TestClient bob;
        QVERIFY(bob.open(port));
        // Two framed messages in one write.
        bob.sendRaw(QByteArray("Join bob\0Message bob:one\0", 25));
        // The 25 bytes above are Join bob with its NUL (9) and Message bob:one with its NUL (16);
        // the relayed second piece shows both were cut apart.
        QVERIFY(alice->waitFor(QStringLiteral("Message bob:one")));
        // One framed message in two writes.
        bob.sendRaw("Message bob:tw");
        // The pause keeps the two halves in separate reads at the server.
        QTest::qWait(50);
        bob.sendRaw(QByteArray("o\0", 2));
        QVERIFY(alice->waitFor(QStringLiteral("Message bob:two")));
        // Empty pieces are nothing.
        bob.sendRaw(QByteArray("\0\0Message bob:three\0", 20));
        // The 20 bytes above are two NULs, then 17 bytes of message and its NUL.
        QVERIFY(alice->waitFor(QStringLiteral("Message bob:three")));
    }

    void mixedRoom()
    {
        auto framed = joined(QStringLiteral("framed"));
        auto plain = joined(QStringLiteral("plain"), TestClient::Plain);
        QVERIFY(framed && plain);
        // The server frames per connection: the plain peer gets no NUL even though the room has a
        // framed peer.
        QVERIFY(!plain->raw.contains('\0'));
        // With nothing between them, the plain peer's messages simply run together.
        QVERIFY(plain->raw.startsWith("UserList framedUserList plainWelcome Office"));
        framed->send(QStringLiteral("Message framed:hi"));
        plain->send(QStringLiteral("Message plain:hello"));
        QVERIFY(framed->waitFor(QStringLiteral("Message plain:hello")));
        QVERIFY(framed->messages.contains(QStringLiteral("Message framed:hi")));
        QVERIFY(plain->waitForRaw("Message plain:hello"));
        // Only presence is checked here, not which line came first.
        QVERIFY(plain->waitForRaw("Message framed:hi"));
        QVERIFY(!plain->raw.contains('\0'));
    }

    // A client gave up waiting for the answer and sent a plain Join that
    // reaches the server glued to its request; its lone NUL completes it.
    void requestAndPlainJoinGlued()
    {
        auto alice = joined(QStringLiteral("alice"));
        QVERIFY(alice);
        TestClient late(TestClient::Plain);
        late.socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(late.socket.waitForConnected(3000));
        // 22 bytes: the 12-byte request, its NUL and Join late with no terminator.
        late.sendRaw(QByteArray("Caps framing\0Join late", 22));
        QVERIFY(late.waitForRaw(QByteArray("Caps framing\0", 13)));
        // The server answered as framed, so Join late is an unfinished piece and nobody is told of
        // it yet.
        QVERIFY(alice->settle(150).isEmpty());
        late.sendRaw(QByteArray(1, '\0'));
        QVERIFY(alice->waitFor(QStringLiteral("Joined late")));
        // The reply ends in NUL, 17 bytes with Msgday Hello all, so the connection is now framed.
        QVERIFY(late.waitForRaw(QByteArray("Msgday Hello all\0", 17)));
    }

    void plainInputRules()
    {
        auto alice = joined(QStringLiteral("alice"));
        QVERIFY(alice);
        TestClient bob(TestClient::Plain);
        QVERIFY(bob.open(port));
        // A NUL ends the message before it; every piece is handled.
        bob.sendRaw(QByteArray("Join bob\0Message bob:after nul", 30));
        // The 30 bytes above are Join bob and NUL (9), then 21 bytes with no terminator that are
        // still handled as a message.
        QVERIFY(alice->waitFor(QStringLiteral("Message bob:after nul")));
        // Another Caps payload is an unknown command: ignored.
        bob.sendRaw("Caps compression");
        QTest::qWait(100);
        // No NUL ever arrives, so the server sent no framing answer and kept the connection plain.
        QVERIFY(!bob.raw.contains('\0'));
    }

    void badInput()
    {
        auto alice = joined(QStringLiteral("alice"));
        QVERIFY(alice);
        TestClient evil(TestClient::Plain);
        QVERIFY(evil.open(port));
        // The three bytes after Join and the blank are not valid UTF-8; the announced name carries
        // U+FFFD in their place.
        evil.sendRaw(QByteArray("Join \xff\xfe\xc3", 8));
        QVERIFY(alice->waitFor([](const QString &m) { return m.startsWith("Joined ") && m.contains(QChar(0xFFFD)); }));
        // In plain mode nothing marks a message's end, so the short pause lets the Join land apart
        // from the flood that follows.
        QTest::qWait(20);
        // One MiB with neither NUL nor blank on the plain peer; the server must cope and stay up.
        evil.sendRaw(QByteArray(1024 * 1024, 'A'));
        evil.sendRaw("nonsense-without-blank");
        TestClient framed;
        QVERIFY(framed.open(port));
        // A framed piece 4096 bytes over the limit with no NUL gets the connection closed.
        framed.sendRaw(QByteArray(Limits::MaxFramedPieceBytes + 4096, 'B'));
        QVERIFY(framed.waitForClosed(5000));
        alice->settle();
        alice->send(QStringLiteral("Message alice:fine"));
        QVERIFY(alice->waitFor(QStringLiteral("Message alice:fine")));
        // Two users: alice and the peer with the odd name; the framed flooder never joined.
        QCOMPARE(core->userCount(), 2);
    }
};

// Runs the tests without a GUI application object; the moc include builds the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(TestServerCore)
#include "tst_servercore.moc"
