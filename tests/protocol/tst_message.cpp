/*
 * Table-driven checks of Wire message parsing and building and of Framing's byte handling, which
 * run without any application object. Wire::parse splits a line at its first blank, splitFirst
 * splits a payload at a chosen separator, and the builders join a command, one blank and a
 * payload. Framing splits arrivals on NUL bytes, and its Decoder assembles messages across
 * separate feeds with a size bound. decode and encode convert between bytes and text as UTF-8.
 */
#include <QtTest>

#include "Framing.h"
#include "Message.h"

class TestMessage : public QObject
{
    Q_OBJECT
private slots:
    // The command is the text before the first blank and the payload is everything after it.
    // Without a blank, or with a blank first, the command is empty. Case is kept, and glued
    // messages are not separated here.
    void parse_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("payload");
        QTest::newRow("blank in name") << "Join Anna Maria" << "Join" << "Anna Maria";
        QTest::newRow("colons in text") << "Message alice:see: here" << "Message" << "alice:see: here";
        QTest::newRow("empty payload") << "Msgday " << "Msgday" << "";
        QTest::newRow("no blank") << "Leave" << "" << "Leave";
        QTest::newRow("lower case kept") << "message a:b" << "message" << "a:b";
        QTest::newRow("leading blank") << " Join x" << "" << "Join x";
        QTest::newRow("glued arrivals") << "Joined annaJoined bob" << "Joined" << "annaJoined bob";
        QTest::newRow("empty") << "" << "" << "";
    }

    void parse()
    {
        QFETCH(QString, data);
        QFETCH(QString, command);
        QFETCH(QString, payload);
        const Wire::Message m = Wire::parse(data);
        QCOMPARE(m.command, command);
        QCOMPARE(m.payload, payload);
    }

    // head is the text before the first separator and tail is the text after it. found is false
    // only when the separator is absent, in which case head holds the whole payload.
    void splitFirst_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("found");
        QTest::newRow("chat text with colons") << "alice:at 10:30" << QChar(':') << "alice" << "at 10:30" << true;
        QTest::newRow("private to server") << "bob:alice|at 10:30" << QChar(':') << "bob" << "alice|at 10:30" << true;
        QTest::newRow("private to client") << "alice|a|b:c" << QChar('|') << "alice" << "a|b:c" << true;
        QTest::newRow("prompt without colon") << "Help" << QChar(':') << "Help" << "" << false;
        QTest::newRow("empty argument") << "Help:" << QChar(':') << "Help" << "" << true;
        QTest::newRow("empty head") << ":text" << QChar(':') << "" << "text" << true;
    }

    void splitFirst()
    {
        QFETCH(QString, payload);
        QFETCH(QChar, separator);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(bool, found);
        const Wire::Split s = Wire::splitFirst(payload, separator);
        QCOMPARE(s.head, head);
        QCOMPARE(s.tail, tail);
        QCOMPARE(s.found, found);
    }

    // Every builder gives command, one blank, payload. An empty argument still leaves the trailing
    // blank, and the payload is not escaped, so CR LF passes through.
    void builders_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("wire");
        QTest::newRow("join") << Wire::joinMessage("Anna Maria") << "Join Anna Maria";
        QTest::newRow("message") << Wire::chatMessage("alice", "see: here") << "Message alice:see: here";
        // The recipient goes after ":" and the text after "|", which is the split splitFirst_data
        // expects on the server side.
        QTest::newRow("pm to server") << Wire::privateToServer("bob", "alice", "at 10:30") << "PMMessage bob:alice|at 10:30";
        QTest::newRow("leave") << Wire::leaveMessage("alice") << "Leave alice";
        QTest::newRow("prompt") << Wire::promptMessage("KickUser:bob") << "Prompt KickUser:bob";
        QTest::newRow("userlist") << Wire::userListMessage("bob") << "UserList bob";
        QTest::newRow("welcome") << Wire::welcomeMessage("Office") << "Welcome Office";
        QTest::newRow("msgday empty") << Wire::msgdayMessage("") << "Msgday ";
        QTest::newRow("joined") << Wire::joinedMessage("bob") << "Joined bob";
        QTest::newRow("errusername empty") << Wire::errUsernameMessage("") << "ErrUsername ";
        QTest::newRow("pm to client") << Wire::privateToClient("Server", "a\r\nb") << "PMMessage Server|a\r\nb";
        QTest::newRow("pmerror") << Wire::pmErrorMessage("nobody") << "PMError nobody";
        QTest::newRow("left") << Wire::leftMessage("bob") << "Left bob";
        QTest::newRow("kicked") << Wire::kickedMessage("bob") << "Kicked bob";
        QTest::newRow("ukicked") << Wire::ukickedMessage("Server") << "UKicked Server";
    }

    void builders()
    {
        QFETCH(QString, built);
        QFETCH(QString, wire);
        QCOMPARE(built, wire);
    }

    // NUL bytes separate messages, and empty pieces from leading, trailing or repeated NULs are
    // dropped.
    void splitPlain_data()
    {
        QTest::addColumn<QByteArray>("arrival");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::newRow("one message") << QByteArray("Join a") << QList<QByteArray>{"Join a"};
        QTest::newRow("nul between") << QByteArray("Join a\0Leave a", 14) << QList<QByteArray>{"Join a", "Leave a"};
        QTest::newRow("trailing nul") << QByteArray("Join a\0", 7) << QList<QByteArray>{"Join a"};
        QTest::newRow("only nuls") << QByteArray("\0\0", 2) << QList<QByteArray>{};
        QTest::newRow("leading nul") << QByteArray("\0x y", 4) << QList<QByteArray>{"x y"};
    }

    void splitPlain()
    {
        QFETCH(QByteArray, arrival);
        QFETCH(QList<QByteArray>, pieces);
        QCOMPARE(Framing::splitPlain(arrival), pieces);
    }

    void decoderAssemblesPieces()
    {
        // Limit 16. The first feed yields "Join a" and keeps "Mess". "age a:" brings the pending
        // part to 10 bytes. The last feed completes the 12-byte "Message a:hi", skips the empty
        // piece and yields "Leave a".
        Framing::Decoder decoder(16);
        QCOMPARE(decoder.feed(QByteArray("Join a\0Mess", 11)), QList<QByteArray>{"Join a"});
        QCOMPARE(decoder.feed("age a:"), QList<QByteArray>{});
        QCOMPARE(decoder.feed(QByteArray("hi\0\0Leave a\0", 12)),
                 (QList<QByteArray>{"Message a:hi", "Leave a"}));
        QCOMPARE(decoder.pendingBytes(), 0);
        QVERIFY(!decoder.overflowed());
    }

    void decoderBoundsThePiece()
    {
        // Ten bytes and then seven make 17, over the limit of 16. The pending bytes are dropped,
        // and the "a" up to the following NUL yields no message either.
        Framing::Decoder decoder(16);
        QCOMPARE(decoder.feed(QByteArray(10, 'x')), QList<QByteArray>{});
        QVERIFY(!decoder.overflowed());
        QCOMPARE(decoder.feed(QByteArray(7, 'x')), QList<QByteArray>{});
        QVERIFY(decoder.overflowed());
        QCOMPARE(decoder.pendingBytes(), 0);
        QCOMPARE(decoder.feed(QByteArray("a\0", 2)), QList<QByteArray>{});
    }

    void decodeReplacesInvalidBytes()
    {
        // The trailing bytes are not valid UTF-8 and become U+FFFD while "Join " survives.
        // Non-ASCII text survives an encode and decode round trip.
        const QString text = Framing::decode(QByteArray("Join \xff\xc3", 7));
        QVERIFY(text.startsWith(QLatin1String("Join ")));
        QVERIFY(text.contains(QChar(0xFFFD)));
        QCOMPARE(Framing::decode(Framing::encode(QStringLiteral("Łódź ✓"))), QStringLiteral("Łódź ✓"));
    }
};

QTEST_APPLESS_MAIN(TestMessage)
#include "tst_message.moc"
