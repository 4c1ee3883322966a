/*
 * Qt Test cases for the INI-style settings helpers. SettingsPath() joins a settable program folder
 * with Options.ini, and ReadProfileValue and WriteProfileValue take a section, a key and an
 * optional explicit file path. init() gives each test, and each data row, a new temporary
 * directory as the program folder; cleanup() clears the folder and deletes the directory, so no
 * case sees another's file. Data-driven cases either write raw bytes and read one key, or write a
 * value and read it back. Together they pin down case-insensitive names, the 254-character value
 * limit, and silence on every failure.
 */
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

class tst_Settings : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so init() can make a new directory each time and cleanup() can destroy it,
    // removing its files with it.
    std::unique_ptr<QTemporaryDir> m_dir;

    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        // A missing file and an empty one both give an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes the bytes verbatim, with no encoding, so rows can feed malformed or binary files.
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        setProgramFolder(m_dir->path());
    }
    void cleanup()
    {
        // An empty folder brings back the default location, which the last check of the next test
        // shows to be the application's directory.
        setProgramFolder(QString());
        m_dir.reset();
    }

    void pathFollowsTheProgramFolderAtEveryCall()
    {
        QCOMPARE(SettingsPath(), m_dir->path() + "/Options.ini");
        WriteProfileValue("UserSvr", "User", "alice");
        QCOMPARE(ReadProfileValue("UserSvr", "User"), QString("alice"));

        QTemporaryDir other;
        // The trailing slash must not be doubled: the path still ends in a single "/Options.ini".
        setProgramFolder(other.path() + "/");
        QCOMPARE(SettingsPath(), other.path() + "/Options.ini");
        // The new folder has no file, so the key written earlier is no longer visible.
        QCOMPARE(ReadProfileValue("UserSvr", "User"), QString());

        setProgramFolder(QString());
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath());
    }

    void missingFileReadsEmptyAndIsNotCreated()
    {
        QCOMPARE(ReadProfileValue("Sounds", "Value"), QString());
        // A file in a folder that does not exist also reads as empty.
        QCOMPARE(ReadProfileValue("Sounds", "Value", m_dir->path() + "/nowhere/Options.ini"), QString());
        QVERIFY(!QFile::exists(SettingsPath()));
    }

    // Each row: a file as found on disk, then what a read of one key gives.
    void readFromFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray sample = "[Sounds]\nValue=On\nMessage=/x/a b.wav\n[UserSvr]\nUser=bob\n";
        QTest::newRow("present") << sample << "Sounds" << "Value" << "On";
        QTest::newRow("absent key") << sample << "Sounds" << "System" << "";
        QTest::newRow("absent section") << sample << "Interface" << "Style" << "";
        // The key exists only under Sounds, so a lookup must stay inside the named section.
        QTest::newRow("key in another section") << sample << "UserSvr" << "Value" << "";
        QTest::newRow("names ignore letter case") << QByteArray("[sounds]\nvalue=On\n") << "Sounds" << "Value" << "On";
        QTest::newRow("value keeps its case") << QByteArray("[Sounds]\nValue=on\n") << "Sounds" << "Value" << "on";
        // Blanks around both the key and the value are trimmed.
        QTest::newRow("blanks around =") << QByteArray("[Sounds]\n  Value  =  On  \n") << "Sounds" << "Value" << "On";
        QTest::newRow("windows line ends") << QByteArray("[Sounds]\r\nValue=On\r\nLogin=x\r\n") << "Sounds" << "Login" << "x";
        QTest::newRow("comment lines") << QByteArray("; note\n[Sounds]\n# more\nValue=On\n") << "Sounds" << "Value" << "On";
        // Surrounding quotes are part of the value and are not stripped.
        QTest::newRow("quotes kept") << QByteArray("[Interface]\nStyle=\"Blue Skin\"\n") << "Interface" << "Style" << "\"Blue Skin\"";
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[UserSvr]\nUser=\xC5\xBD" "ofie\n") << "UserSvr" << "User" << QString::fromUtf8("\xC5\xBD" "ofie");
        QTest::newRow("empty file") << QByteArray() << "Sounds" << "Value" << "";
        // Lines that are not valid INI lines are skipped rather than making the read fail.
        QTest::newRow("not ini text") << QByteArray("\x01\x02garbage]]][[=\n=\n[\n") << "Sounds" << "Value" << "";
        // The explicit length 19 keeps the embedded nul in the array; a file containing it must
        // read as empty.
        QTest::newRow("binary with nul") << QByteArray("[Sounds]\0Value=On\n", 19) << "Sounds" << "Value" << "";
        // A bad byte sequence is decoded as U+FFFD instead of rejecting the whole file.
        QTest::newRow("invalid utf-8 readable") << QByteArray("[UserSvr]\nUser=\xE9ve\n") << "UserSvr" << "User" << QString(QChar(0xFFFD)) + "ve";
    }
    void readFromFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeBytes(SettingsPath(), file);
        QCOMPARE(ReadProfileValue(section, key), expected);
    }

    // Each row: one value written, then read back.
    void writeThenRead_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // 301 characters: 300 'a' followed by one 'b'.
        const QString longValue = QString(300, QLatin1Char('a')) + "b";
        QTest::newRow("plain") << "Blue Skin" << "Blue Skin";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks inside") << "C:/My Sounds/new message.wav" << "C:/My Sounds/new message.wav";
        QTest::newRow("equals inside") << "a=b==c" << "a=b==c";
        QTest::newRow("semicolon inside") << "x;y ;z" << "x;y ;z";
        QTest::newRow("hash and brackets") << "#[Sounds]" << "#[Sounds]";
        QTest::newRow("lower-case on") << "on" << "on";
        QTest::newRow("utf-8") << QString::fromUtf8("Příšerná ☺") << QString::fromUtf8("Příšerná ☺");
        // Values are cut to 254 characters, so the trailing 'b' and 46 of the 'a's are lost.
        QTest::newRow("300 characters read back as 254") << longValue << QString(254, QLatin1Char('a'));
        QTest::newRow("254 characters whole") << QString(254, QLatin1Char('z')) << QString(254, QLatin1Char('z'));
        // The character after the first 253 'a's would not fit within the limit, so it is dropped
        // whole, leaving 253 characters rather than a broken half.
        QTest::newRow("cut never splits a character")
            << QString(253, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "b"
            << QString(253, QLatin1Char('a'));
        // Each line-break character becomes one blank, so "\n" gives one blank and "\r\n" gives
        // two, and "[Sounds]" can never start a section line of its own.
        QTest::newRow("line break stays on its line") << "a\n[Sounds]\r\nValue=On" << "a [Sounds]  Value=On";
    }
    void writeThenRead()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        WriteProfileValue("Interface", "Style", value);
        QCOMPARE(ReadProfileValue("Interface", "Style"), expected);
        // The value never leaked into a key of its own.
        QCOMPARE(ReadProfileValue("Sounds", "Value"), QString());
    }

    // Writing creates the file. An empty value keeps its key as a bare "User=" line, and no
    // byte-order mark is written.
    void writeCreatesAndKeepsOtherValues()
    {
        WriteProfileValue("UserSvr", "User", "alice");
        WriteProfileValue("UserSvr", "Svr", "10.0.0.1");
        WriteProfileValue("Message", "UMsg", "Win");
        WriteProfileValue("UserSvr", "User", "");
        QCOMPARE(ReadProfileValue("UserSvr", "User"), QString());
        QCOMPARE(ReadProfileValue("UserSvr", "Svr"), QString("10.0.0.1"));
        QCOMPARE(ReadProfileValue("Message", "UMsg"), QString("Win"));
        const QByteArray text = fileBytes(SettingsPath());
        QVERIFY2(text.contains("User=\n"), text.constData()); // the empty key stays in the file
        QVERIFY(text.contains("[Message]"));
        QVERIFY(!text.startsWith("\xEF\xBB\xBF"));
    }

    void writeKeepsHandWrittenContent()
    {
        writeBytes(SettingsPath(), "; kept\n[Sounds]\nValue=Off\nSystem=/s.wav\n[Other]\nx=1\n");
        // Section and key match regardless of case on write too, so the existing Value line is
        // updated instead of a second one being added.
        WriteProfileValue("sounds", "VALUE", "On");
        QCOMPARE(ReadProfileValue("Sounds", "Value"), QString("On"));
        QCOMPARE(ReadProfileValue("Sounds", "System"), QString("/s.wav"));
        QCOMPARE(ReadProfileValue("Other", "x"), QString("1"));
        QVERIFY(fileBytes(SettingsPath()).contains("; kept"));
    }

    void failedWriteIsSilentAndKeepsTheFile()
    {
        // A folder that does not exist, or a "folder" that is a file:
        // nothing happens, nothing is reported.
        const QString nowhere = m_dir->path() + "/missing/Options.ini";
        WriteProfileValue("Sounds", "Value", "On", nowhere);
        QVERIFY(!QFile::exists(nowhere));
        writeBytes(m_dir->path() + "/plainfile", "x");
        WriteProfileValue("Sounds", "Value", "On", m_dir->path() + "/plainfile/Options.ini");
        QCOMPARE(fileBytes(m_dir->path() + "/plainfile"), QByteArray("x"));

        // A settings path that is a folder reads as empty and stays a folder.
        QVERIFY(QDir(m_dir->path()).mkdir("Options.ini"));
        QCOMPARE(ReadProfileValue("Sounds", "Value"), QString());
        WriteProfileValue("Sounds", "Value", "On");
        QVERIFY(QFileInfo(SettingsPath()).isDir());
        QVERIFY(QDir(m_dir->path()).rmdir("Options.ini"));

        // A read-only file is left as it is.
        WriteProfileValue("Sounds", "Value", "On");
        QFile::setPermissions(SettingsPath(), QFileDevice::ReadOwner);
        // Some accounts can write even to read-only files; the test is skipped there, since the
        // write would succeed.
        if (QFileInfo(SettingsPath()).isWritable())
            QSKIP("running with rights that write read-only files");
        WriteProfileValue("Sounds", "Value", "Off");
        // Write permission is restored before the check, so cleanup finds an ordinary file.
        QFile::setPermissions(SettingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(ReadProfileValue("Sounds", "Value"), QString("On"));
    }

    void twoWritersOfOneFile()
    {
        // Two clients from one folder: each write replaces one value, the
        // last write of a key wins, other keys are kept.
        const QString path = SettingsPath();
        WriteProfileValue("UserSvr", "User", "first", path);
        WriteProfileValue("UserSvr", "Svr", "host-b", path);
        WriteProfileValue("UserSvr", "User", "second", path);
        QCOMPARE(ReadProfileValue("UserSvr", "User", path), QString("second"));
        QCOMPARE(ReadProfileValue("UserSvr", "Svr", path), QString("host-b"));

        // Writers at the same moment: every key written survives.
        constexpr int writers = 4;
        // 4 writers × 15 keys = 60 keys in section Race, each holding w*100+k; for example w2k7
        // holds "207".
        constexpr int keysEach = 15;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int w = 0; w < writers; ++w) {
            // w and path are captured by value because each thread runs after its loop iteration
            // has ended.
            threads.emplace_back(QThread::create([w, path] {
                for (int k = 0; k < keysEach; ++k)
                    WriteProfileValue("Race", QString("w%1k%2").arg(w).arg(k), QString::number(w * 100 + k), path);
            }));
            threads.back()->start();
        }
        for (auto &t : threads)
            QVERIFY(t->wait(60000));
        for (int w = 0; w < writers; ++w)
            for (int k = 0; k < keysEach; ++k)
                QCOMPARE(ReadProfileValue("Race", QString("w%1k%2").arg(w).arg(k), path), QString::number(w * 100 + k));
        // Whatever guards concurrent writes must leave no ".lock" file behind.
        QVERIFY(!QFile::exists(path + ".lock"));
    }
};

// A QCoreApplication is enough here; it also provides applicationDirPath() for the default folder.
QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
