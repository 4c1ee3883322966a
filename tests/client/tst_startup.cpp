/*
 * Qt Test cases for Startup(), which takes the command-line arguments and a callback for the
 * sign-on window. It sets three globals: PromptMode from the arguments, and CorrectionOn and
 * SoundsOn from Options.ini in the program folder. Each data row supplies arguments, file contents
 * and the expected flags. The test also checks that the callback runs exactly once, after the
 * flags are set, and that Startup creates no file.
 */
#include "modMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void flags_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("file"); // empty: no Options.ini at all
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("correction");
        QTest::addColumn<bool>("sounds");

        // Only On=True under DisplayCorrection and Value=On under Sounds, written in exactly this
        // case, count as on.
        const QByteArray on = "[DisplayCorrection]\nOn=True\n[Sounds]\nValue=On\n";
        QTest::newRow("no arguments, no file") << QStringList() << QByteArray() << false << false << false;
        QTest::newRow("-prompt") << QStringList{"-prompt"} << QByteArray() << true << false << false;
        // The argument match is case-sensitive, must be exact, and needs "-prompt" to be the only
        // argument.
        QTest::newRow("-Prompt") << QStringList{"-Prompt"} << QByteArray() << false << false << false;
        QTest::newRow("-prompt and more") << QStringList{"-prompt", "x"} << QByteArray() << false << false << false;
        QTest::newRow("-prompt with a blank") << QStringList{"-prompt "} << QByteArray() << false << false << false;
        QTest::newRow("prompt without dash") << QStringList{"prompt"} << QByteArray() << false << false << false;
        QTest::newRow("both on") << QStringList() << on << false << true << true;
        QTest::newRow("all three") << QStringList{"-prompt"} << on << true << true << true;
        // The values keep their letter case when read, so "true" and "on" do not switch anything
        // on.
        QTest::newRow("lower-case on and true")
            << QStringList() << QByteArray("[DisplayCorrection]\nOn=true\n[Sounds]\nValue=on\n") << false << false << false;
        QTest::newRow("ON and TRUE")
            << QStringList() << QByteArray("[DisplayCorrection]\nOn=TRUE\n[Sounds]\nValue=ON\n") << false << false << false;
        QTest::newRow("off and false")
            << QStringList() << QByteArray("[DisplayCorrection]\nOn=False\n[Sounds]\nValue=Off\n") << false << false << false;
        QTest::newRow("values in other sections")
            << QStringList() << QByteArray("[Sounds]\nOn=True\n[DisplayCorrection]\nValue=On\n") << false << false << false;
        QTest::newRow("sounds only") << QStringList() << QByteArray("[Sounds]\nValue=On\n") << false << false << true;
        // The explicit length 10 keeps the nul byte in the file.
        QTest::newRow("not ini text") << QStringList() << QByteArray("\xff\xfe\x00garbage", 10) << false << false << false;
    }
    void flags()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(bool, prompt);
        QFETCH(bool, correction);
        QFETCH(bool, sounds);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        setProgramFolder(dir.path());
        // An empty row means no Options.ini is written at all.
        if (!file.isEmpty()) {
            QFile f(SettingsPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        // Start from the opposite of what is expected, so a flag left alone fails.
        PromptMode = !prompt;
        CorrectionOn = !correction;
        SoundsOn = !sounds;

        int shown = 0;
        // The callback checks the flag at the moment it is called, not afterwards.
        Startup(arguments, [&] {
            ++shown;
            // The flags are set before the sign-on window appears.
            QCOMPARE(PromptMode, prompt);
        });
        QCOMPARE(shown, 1);
        QCOMPARE(PromptMode, prompt);
        QCOMPARE(CorrectionOn, correction);
        QCOMPARE(SoundsOn, sounds);
        // Startup only reads.
        QCOMPARE(QFile::exists(SettingsPath()), !file.isEmpty());
        // Reset so later cases fall back to the default folder; dir itself is removed when it goes
        // out of scope.
        setProgramFolder(QString());
    }

    void argumentText()
    {
        // An empty list gives an empty string, and arguments are joined with single blanks.
        QCOMPARE(ArgumentText({}), QString());
        QCOMPARE(ArgumentText({"-prompt", "x"}), QString("-prompt x"));
    }
};

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
