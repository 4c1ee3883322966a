/*
 * Tests LiveOptions against a settings file kept in a fresh temporary program folder. They cover
 * the sound rows and skin names, the values taken from many file contents, the exact order of
 * reads at creation and writes on Apply, the skin-change notice, and the shared instance behind
 * current() and discard(). RecordingAccess wraps the real settings file, logging each access
 * before passing it through, so a test can compare accesses line by line. init and cleanup reset
 * the program folder, the global SoundsOn and CorrectionOn flags, the shared instance and the
 * local-address source, so no test inherits another's state.
 */
#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "LiveOptions.h"
#include "Settings.h"
#include "modMain.h"

using JoinLeave = LiveOptions::JoinLeaveChoice;
using Motd = LiveOptions::MotdChoice;

namespace {

// The settings file with every access written down in order:
// "R Section/Key" for a read, "W Section/Key=value" for a write.
struct RecordingAccess
{
    // Held through a shared pointer so the lambdas copied into the returned ProfileAccess append
    // to the same list the test reads afterwards.
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();

    LiveOptions::ProfileAccess access() const
    {
        // Each lambda captures this real file access by value and forwards to it after logging, so
        // a logged read still returns the stored value and a logged write still changes the file.
        LiveOptions::ProfileAccess file = LiveOptions::ProfileAccess::settingsFile();
        LiveOptions::ProfileAccess rec;
        auto l = log;
        rec.read = [l, file](const QString &s, const QString &k) {
            *l << QStringLiteral("R %1/%2").arg(s, k);
            return file.read(s, k);
        };
        rec.write = [l, file](const QString &s, const QString &k, const QString &v) {
            *l << QStringLiteral("W %1/%2=%3").arg(s, k, v);
            file.write(s, k, v);
        };
        return rec;
    }
};

// Truncate makes the file hold exactly these bytes. A failed QVERIFY here records the failure and
// returns from this helper only.
void writeFile(const QByteArray &bytes)
{
    QFile f(SettingsPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList soundPaths(const LiveOptions &o)
{
    QStringList out;
    // Rows are numbered from 1 through SoundRowCount, not from 0.
    for (int row = 1; row <= LiveOptions::SoundRowCount; ++row)
        out << o.soundPath(row);
    return out;
}

} // namespace

class TestLiveOptions : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->path(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Points SettingsPath() and the default sound paths into the temporary folder, as the
        // folder() comparisons below rely on.
        setProgramFolder(m_dir->path());
        SoundsOn = false;
        CorrectionOn = false;
        // Drops any shared instance, so the next current() reads the file anew.
        LiveOptions::discard();
        LiveOptions::setLocalAddressSource({});
    }
    void cleanup()
    {
        LiveOptions::discard();
        setProgramFolder(QString());
        m_dir.reset();
    }

    void soundRowsAndSkinNames()
    {
        const QStringList texts{"Message", "Private message", "System message", "User join", "User left"};
        const QStringList keys{"Message", "PM_message", "System", "Login", "Logout"};
        const QStringList files{"message.wav", "pmprivate.wav", "system.wav", "message.wav", "message.wav"};
        for (int row = 1; row <= 5; ++row) {
            QCOMPARE(LiveOptions::soundRowText(row), texts.at(row - 1));
            QCOMPARE(LiveOptions::soundRowKey(row), keys.at(row - 1));
            QCOMPARE(LiveOptions::defaultSoundPath(row), folder() + "/sound/" + files.at(row - 1));
        }
        // Row numbers outside 1..5 have no key.
        QCOMPARE(LiveOptions::soundRowKey(0), QString());
        QCOMPARE(LiveOptions::soundRowKey(6), QString());
        QCOMPARE(LiveOptions::skinNames(),
                 (QStringList{"Blue Skin", "Black Skin", "Rad Skin", "Yellow Skin", "Green Skin"}));
    }

    // Each row: Options.ini as found, then what the live options hold.
    // "%F" in a sound path stands for the program folder.
    void createdFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("sounds");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("autoConnect");
        QTest::addColumn<int>("mainNotice");
        QTest::addColumn<int>("joinLeave");
        QTest::addColumn<int>("motd");
        QTest::addColumn<QString>("skin");

        // The folder differs on every run, so the expected paths carry a marker that is replaced
        // before comparing.
        const QStringList defaults{"%F/sound/message.wav", "%F/sound/pmprivate.wav", "%F/sound/system.wav",
                                   "%F/sound/message.wav", "%F/sound/message.wav"};
        // A null byte array means no file is written at all, which the last check uses.
        QTest::newRow("no file") << QByteArray() << defaults << "" << "" << 0 << 0
                                 << int(JoinLeave::Balloon) << int(Motd::Main) << "";
        QTest::newRow("every value")
            << QByteArray("[Sounds]\nMessage=/s/1.wav\nPM_message=/s/2.wav\nSystem=/s/3.wav\n"
                          "Login=/s/4.wav\nLogout=/s/5.wav\n[UserSvr]\nUser=ann\nSvr=chat.example\nAC=1\n"
                          "[Message]\nUmain=1\nUMsg=Win\nmssg=Windows\n[Interface]\nStyle=Green Skin\n")
            << QStringList{"/s/1.wav", "/s/2.wav", "/s/3.wav", "/s/4.wav", "/s/5.wav"} << "ann"
            << "chat.example" << 1 << 1 << int(JoinLeave::Window) << int(Motd::Window) << "Green Skin";
        QTest::newRow("balloon choices")
            << QByteArray("[Message]\nUMsg=Ball\nmssg=Balloon\n") << defaults << "" << "" << 0 << 0
            << int(JoinLeave::Balloon) << int(Motd::Balloon) << "";
        // Choice values are matched exactly. An unknown value selects None, unlike an absent
        // value, which takes the defaults Balloon and Main.
        QTest::newRow("unknown choices select none")
            << QByteArray("[Message]\nUMsg=Win2\nmssg=Chat\n") << defaults << "" << "" << 0 << 0
            << int(JoinLeave::None) << int(Motd::None) << "";
        // "win" and "main" differ only in letter case and still select None.
        QTest::newRow("choices compare letter case")
            << QByteArray("[Message]\nUMsg=win\nmssg=main\n") << defaults << "" << "" << 0 << 0
            << int(JoinLeave::None) << int(Motd::None) << "";
        // An empty value counts as absent: sound rows fall back to their default files and both
        // choices to their defaults.
        QTest::newRow("empty values take the defaults")
            << QByteArray("[Sounds]\nMessage=\nPM_message=/x/pm.wav\nSystem=\n[Message]\nUMsg=\nmssg=\n")
            << QStringList{"%F/sound/message.wav", "/x/pm.wav", "%F/sound/system.wav",
                           "%F/sound/message.wav", "%F/sound/message.wav"}
            << "" << "" << 0 << 0 << int(JoinLeave::Balloon) << int(Motd::Main) << "";
        // The path is kept as written; nothing checks that the file exists.
        QTest::newRow("missing sound file kept")
            << QByteArray("[Sounds]\nLogout=/nowhere/gone.wav\n")
            << QStringList{"%F/sound/message.wav", "%F/sound/pmprivate.wav", "%F/sound/system.wav",
                           "%F/sound/message.wav", "/nowhere/gone.wav"}
            << "" << "" << 0 << 0 << int(JoinLeave::Balloon) << int(Motd::Main) << "";
        // Check values read as 0 unless they are exactly 1.
        QTest::newRow("check values that are not 0 or 1")
            << QByteArray("[UserSvr]\nAC=yes\n[Message]\nUmain=2\n") << defaults << "" << "" << 0 << 0
            << int(JoinLeave::Balloon) << int(Motd::Main) << "";
        // The skin is kept even when it is not in skinNames().
        QTest::newRow("skin not in the list")
            << QByteArray("[Interface]\nStyle=Purple Skin\n") << defaults << "" << "" << 0 << 0
            << int(JoinLeave::Balloon) << int(Motd::Main) << "Purple Skin";
    }
    void createdFromTheFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, sounds);
        if (!file.isNull())
            writeFile(file);
        // Turns the "%F" marker into this run's folder.
        sounds.replaceInStrings("%F", folder());

        LiveOptions o;
        QCOMPARE(soundPaths(o), sounds);
        QTEST(o.userName(), "user");
        QTEST(o.serverAddress(), "server");
        QTEST(o.autoConnect(), "autoConnect");
        QTEST(o.mainChatNotice(), "mainNotice");
        QTEST(int(o.joinLeaveChoice()), "joinLeave");
        QTEST(int(o.motdChoice()), "motd");
        QTEST(o.skin(), "skin");
        // Constructing LiveOptions only reads; without a file it must not create one.
        QCOMPARE(QFile::exists(SettingsPath()), !file.isNull()); // reading creates nothing
    }

    void creationReadsInItsOrderAndTakesTheFlags()
    {
        RecordingAccess rec;
        SoundsOn = true;
        CorrectionOn = false;
        // An injected address source makes localAddress() predictable.
        LiveOptions::setLocalAddressSource([] { return QStringLiteral("192.168.1.20"); });
        LiveOptions o(rec.access());
        // mssg is read before Umain and UMsg. The sound and correction flags cause no read; they
        // come from the globals set above.
        QCOMPARE(*rec.log, (QStringList{"R Sounds/Message", "R Sounds/PM_message", "R Sounds/System",
                                        "R Sounds/Login", "R Sounds/Logout", "R UserSvr/User",
                                        "R UserSvr/Svr", "R UserSvr/AC", "R Message/mssg",
                                        "R Message/Umain", "R Message/UMsg", "R Interface/Style"}));
        QVERIFY(o.soundChoice());
        QVERIFY(!o.correctionChoice());
        QCOMPARE(o.localAddress(), QStringLiteral("192.168.1.20"));
    }

    void applyWritesEveryKeyInOrder()
    {
        writeFile("[Interface]\nStyle=Blue Skin\n");
        RecordingAccess rec;
        LiveOptions o(rec.access());
        // Leaves in the log only the accesses Apply makes, not those of construction.
        rec.log->clear();
        // Nothing changed: everything is written all the same.
        o.Apply();
        const QString f = folder();
        // Booleans are written as "True"/"False" and "On"/"Off", checks as 0/1, and default
        // choices as "Ball" and "Main". Interface/Style is read just before it is written, so
        // Apply can compare the stored skin with the new one.
        QCOMPARE(*rec.log,
                 (QStringList{"W Sounds/Message=" + f + "/sound/message.wav",
                              "W Sounds/PM_message=" + f + "/sound/pmprivate.wav",
                              "W Sounds/System=" + f + "/sound/system.wav",
                              "W Sounds/Login=" + f + "/sound/message.wav",
                              "W Sounds/Logout=" + f + "/sound/message.wav",
                              "W DisplayCorrection/On=False", "W Sounds/Value=Off", "W UserSvr/User=",
                              "W UserSvr/Svr=", "W UserSvr/AC=0", "W Message/Umain=0", "W Message/UMsg=Ball",
                              "W Message/mssg=Main", "R Interface/Style", "W Interface/Style=Blue Skin"}));
    }

    void applyWritesTheEditedValuesTrimmed()
    {
        RecordingAccess rec;
        LiveOptions o(rec.access());
        // Applying trims only the ends, so the blank inside the name survives.
        o.setSoundPath(LiveOptions::SystemSound, QStringLiteral("  /snd/sys tem.wav "));
        // An emptied row is written as an empty value, which the next load turns back into the
        // row's default.
        o.setSoundPath(LiveOptions::LeftSound, QString());
        o.setCorrectionChoice(true);
        o.setSoundChoice(true);
        o.setUserName(QStringLiteral(" ann "));
        o.setServerAddress(QStringLiteral("\tchat.example  "));
        o.setAutoConnect(1);
        o.setMainChatNotice(1);
        o.setJoinLeaveChoice(JoinLeave::Window);
        o.setMotdChoice(Motd::Balloon);
        o.setSkin(QStringLiteral(" Rad Skin"));
        rec.log->clear();
        o.Apply();
        const QString f = folder();
        QCOMPARE(*rec.log,
                 (QStringList{"W Sounds/Message=" + f + "/sound/message.wav",
                              "W Sounds/PM_message=" + f + "/sound/pmprivate.wav",
                              "W Sounds/System=/snd/sys tem.wav",
                              "W Sounds/Login=" + f + "/sound/message.wav", "W Sounds/Logout=",
                              "W DisplayCorrection/On=True", "W Sounds/Value=On", "W UserSvr/User=ann",
                              "W UserSvr/Svr=chat.example", "W UserSvr/AC=1", "W Message/Umain=1",
                              "W Message/UMsg=Win", "W Message/mssg=Balloon", "R Interface/Style",
                              "W Interface/Style=Rad Skin"}));
        // Apply also copies both choices into the global flags.
        QVERIFY(SoundsOn);
        QVERIFY(CorrectionOn);

        // The emptied row is back at its default the next time.
        LiveOptions again;
        QCOMPARE(again.soundPath(LiveOptions::LeftSound), folder() + "/sound/message.wav");
        QCOMPARE(again.soundPath(LiveOptions::SystemSound), QStringLiteral("/snd/sys tem.wav"));
        QCOMPARE(again.motdChoice(), Motd::Balloon);

        o.setSoundChoice(false);
        o.setCorrectionChoice(false);
        o.Apply();
        QVERIFY(!SoundsOn);
        QVERIFY(!CorrectionOn);
        // The Off/False values are read straight from the file after the second Apply.
        QCOMPARE(ReadProfileValue("Sounds", "Value"), QStringLiteral("Off"));
        QCOMPARE(ReadProfileValue("DisplayCorrection", "On"), QStringLiteral("False"));
    }

    void choicesMatchingNothingAreLeftAlone()
    {
        // Unknown UMsg and mssg values select None, and Apply leaves those keys alone rather than
        // overwriting them. Umain is written as usual, and the absent AC is written as 0.
        writeFile("[Message]\nUMsg=Win2\nmssg=Chat\nUmain=1\n");
        RecordingAccess rec;
        LiveOptions o(rec.access());
        rec.log->clear();
        o.Apply();
        for (const QString &line : *rec.log) {
            QVERIFY2(!line.startsWith("W Message/UMsg") && !line.startsWith("W Message/mssg"), qPrintable(line));
        }
        QVERIFY(rec.log->contains("W Message/Umain=1"));
        QCOMPARE(ReadProfileValue("Message", "UMsg"), QStringLiteral("Win2"));
        QCOMPARE(ReadProfileValue("Message", "mssg"), QStringLiteral("Chat"));
        QCOMPARE(ReadProfileValue("UserSvr", "AC"), QStringLiteral("0"));
    }

    // Stored style (null: absent), the skin box, and the notices on two Applies.
    void skinNotice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QList<int>>("notices");
        QTest::addColumn<QString>("written");
        // A notice is given only when the box text exactly equals a listed skin name and differs
        // from the stored style. The second Apply finds them equal and gives none. "Green Skin "
        // with its trailing blank matches no name and gives no notice, yet it is stored trimmed.
        QTest::newRow("green over blue") << "Blue Skin" << "Green Skin" << QList<int>{1, 0} << "Green Skin";
        QTest::newRow("blue over nothing") << QString() << "Blue Skin" << QList<int>{1, 0} << "Blue Skin";
        QTest::newRow("unchanged") << "Green Skin" << "Green Skin" << QList<int>{0, 0} << "Green Skin";
        QTest::newRow("typed name") << "Blue Skin" << "Purple Skin" << QList<int>{0, 0} << "Purple Skin";
        QTest::newRow("name with a blank") << "Blue Skin" << "Green Skin " << QList<int>{0, 0} << "Green Skin";
        QTest::newRow("emptied") << "Blue Skin" << "" << QList<int>{0, 0} << "";
    }
    void skinNotice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, box);
        QFETCH(QList<int>, notices);
        QFETCH(QString, written);
        // A null value means the Style key is left absent.
        if (!stored.isNull())
            WriteProfileValue("Interface", "Style", stored);
        LiveOptions o;
        o.setSkin(box);
        QList<int> seen;
        for (int i = 0; i < 2; ++i) {
            int count = 0;
            // Apply's callback stands in for the notice; it is counted separately on each call.
            o.Apply([&count] { ++count; });
            seen << count;
        }
        QCOMPARE(seen, notices);
        QCOMPARE(ReadProfileValue("Interface", "Style"), written);
    }

    void currentIsCreatedOnceAndDiscardedOnRequest()
    {
        writeFile("[Message]\nUMsg=Ball\n");
        QVERIFY(!LiveOptions::exists());
        // current() creates the shared instance from the file on first use.
        LiveOptions *live = LiveOptions::current();
        QVERIFY(LiveOptions::exists());
        QCOMPARE(live->joinLeaveChoice(), JoinLeave::Balloon);
        // The edit changes the shared instance only; the file keeps its old value until Apply.
        live->setJoinLeaveChoice(JoinLeave::Window);
        // Every later reader sees the change at once, though nothing was written.
        QCOMPARE(LiveOptions::current(), live);
        QCOMPARE(LiveOptions::current()->joinLeaveChoice(), JoinLeave::Window);
        QCOMPARE(ReadProfileValue("Message", "UMsg"), QStringLiteral("Ball"));

        // The QPointer turns null only if discard() deletes the instance.
        QPointer<LiveOptions> watch(live);
        LiveOptions::discard();
        QVERIFY(watch.isNull());
        QVERIFY(!LiveOptions::exists());
        // After discard() the unapplied edit is gone: current() builds a new instance from the
        // file.
        QCOMPARE(LiveOptions::current()->joinLeaveChoice(), JoinLeave::Balloon);
    }
};

QTEST_MAIN(TestLiveOptions)
#include "tst_liveoptions.moc"
