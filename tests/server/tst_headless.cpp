/*
 * Checks the headless server: argument parsing through HeadlessServer::parseArguments, then the
 * real executable started with QProcess. One test runs it on a free port, reads that port from its
 * first output line, joins, logs in and chats, then stops it with SIGTERM and checks the exit and
 * that its output holds neither chat nor password. Another expects exit code 1 and a clear message
 * on standard error for a missing name or a busy port.
 */
#include <QtTest>

#include <QProcess>
#include <QTcpServer>

#include <csignal>

#include "HeadlessServer.h"
#include "TestClient.h"

class TestHeadless : public QObject
{
    Q_OBJECT

    QString serverProgram() const
    {
        // The build defines the binary directory as a string literal, so the two literals join
        // into one path.
        return QStringLiteral(TALVORA_BIN_DIR "/Server");
    }

private slots:
    void parseArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("motd");
        QTest::addColumn<int>("port");
        // Without --port the parsed port is 1290 and the message of the day is empty; rows that
        // expect failure leave the remaining columns unused.
        QTest::newRow("name only") << QStringList{"--headless", "--name", "Office"} << true << "Office" << "" << 1290;
        QTest::newRow("all") << QStringList{"--headless", "--name", "A B", "--motd", "Hi: all", "--port", "0"}
                             << true << "A B" << "Hi: all" << 0;
        QTest::newRow("no name") << QStringList{"--headless"} << false << "" << "" << 0;
        QTest::newRow("empty name") << QStringList{"--headless", "--name", ""} << false << "" << "" << 0;
        QTest::newRow("name without value") << QStringList{"--headless", "--name"} << false << "" << "" << 0;
        QTest::newRow("bad port") << QStringList{"--headless", "--name", "x", "--port", "70000"} << false << "" << "" << 0;
        QTest::newRow("unknown") << QStringList{"--headless", "--name", "x", "--verbose"} << false << "" << "" << 0;
    }

    void parseArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        HeadlessServer::Options options;
        QString error;
        QCOMPARE(HeadlessServer::parseArguments(arguments, options, error), ok);
        // An error text is required exactly when parsing fails.
        QCOMPARE(error.isEmpty(), ok);
        if (ok) {
            QTEST(options.name, "name");
            QTEST(options.messageOfTheDay, "motd");
            QTEST(int(options.port), "port");
        }
    }

    // The real program: listens, serves, stops on SIGTERM with status 0.
    void runsAndStops()
    {
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVORA_OPERATOR_PASSWORD"), QStringLiteral("pw"));
        server.setProcessEnvironment(env);
        server.start(serverProgram(), {"--headless", "--name", "Office", "--motd", "Hi", "--port", "0"});
        QVERIFY(server.waitForStarted());
        // QTRY_VERIFY keeps the event loop turning until a whole line of standard output has
        // arrived.
        QTRY_VERIFY(server.canReadLine());
        const QString line = QString::fromUtf8(server.readLine()).trimmed();
        // Greedy .* takes the last colon that is followed by digits and a blank, so a line
        // starting Listening on host:41234 and a blank yields 41234.
        const QRegularExpression pattern(QStringLiteral("^Listening on .*:(\\d+) "));
        const auto match = pattern.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const quint16 port = quint16(match.captured(1).toUInt());

        TestClient alice;
        QVERIFY(alice.open(port));
        QVERIFY(alice.join(QStringLiteral("alice")));
        QVERIFY(alice.messages.contains(QStringLiteral("Welcome Office")));
        alice.send(QStringLiteral("Prompt Login:pw"));
        QVERIFY(alice.waitFor(QStringLiteral("PMMessage Server|You are logged in as operator")));
        alice.send(QStringLiteral("Message alice:a secret chat line"));
        QVERIFY(alice.waitFor(QStringLiteral("Message alice:a secret chat line")));

        ::kill(pid_t(server.processId()), SIGTERM);
        // The server has to handle the SIGTERM sent above and exit by itself; under the default
        // signal action QProcess would report a crash, not a normal exit with code 0.
        QVERIFY(server.waitForFinished(5000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        QVERIFY(alice.waitForClosed());
        // Neither chat content nor the password is logged.
        const QByteArray output = server.readAll() + server.readAllStandardError();
        // The output searched joins readAll(), which reads the current channel, standard output by
        // default, with standard error, so both streams are checked.
        QVERIFY(!output.contains("secret chat"));
        QVERIFY(!output.contains("pw\n"));
    }

    void failsClearly_data()
    {
        QTest::addColumn<bool>("portInUse");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no name") << false << "a server name is required";
        QTest::newRow("port in use") << true << "Could not listen on port ";
    }

    void failsClearly()
    {
        QFETCH(bool, portInUse);
        QFETCH(QString, expected);
        // The blocker's port is passed in both rows, so the only difference between them is
        // whether a name is given.
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::Any, 0));
        QStringList arguments{"--headless", "--port", QString::number(blocker.serverPort())};
        if (portInUse)
            arguments << "--name" << "Office";
        QProcess server;
        server.start(serverProgram(), arguments);
        QVERIFY(server.waitForFinished(5000));
        QCOMPARE(server.exitCode(), 1);
        QVERIFY2(server.readAllStandardError().contains(expected.toUtf8()), qPrintable(expected));
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
