/*
 * Drives the frmOptions window through its controls. It checks what the window shows, how edits
 * reach the shared LiveOptions at once, and what Apply, OK, Cancel and the close box do to the
 * settings file and the global flags. Answers stands in for the file chooser, the information box
 * and the sound player through frmOptions::Seams, recording each call so no real dialog opens and
 * no sound plays. Every test opens the window through open(), which installs fresh answers.
 * cleanup deletes the window, discards the shared options and resets the program folder.
 */
#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "LiveOptions.h"
#include "Settings.h"
#include "frmOptions.h"
#include "modMain.h"

using JoinLeave = LiveOptions::JoinLeaveChoice;
using Motd = LiveOptions::MotdChoice;

namespace {

// Answers for the window's boxes, with what it asked.
struct Answers
{
    // Answers are taken from the front. Once the list is empty the chooser returns an empty
    // string, which the window treats as cancel.
    QStringList chosenFiles; // taken one by one; empty string = cancel
    QStringList chooserCalls; // "folder|filter"
    QStringList notices;      // "title|text"
    QStringList played;

    frmOptions::Seams seams()
    {
        frmOptions::Seams s;
        // The lambdas capture this, so the Answers must outlive the window's use of them. open()
        // and cleanup delete it only after the window is replaced or deleted.
        s.chooseSoundFile = [this](QWidget *, const QString &folder, const QString &filter) {
            chooserCalls << folder + "|" + filter;
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        };
        s.information = [this](QWidget *, const QString &title, const QString &text) {
            notices << title + "|" + text;
        };
        s.playSound = [this](const QString &path) { played << path; };
        return s;
    }
};

template<typename T>
T *child(QWidget *w, const char *name)
{
    // Looks controls up by object name and warns with that name when one is absent, so a failing
    // test shows which control was missing.
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no control %s", name);
    return c;
}

void writeFile(const QByteArray &bytes)
{
    QFile f(SettingsPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray fileBytes()
{
    QFile f(SettingsPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QTreeWidgetItem *node(frmOptions *w, const QString &text)
{
    // Searches every level of the tree for the exact text and takes the first match.
    const auto found = child<QTreeWidget>(w, "Tree")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickNode(frmOptions *w, const QString &text)
{
    auto *tree = child<QTreeWidget>(w, "Tree");
    QTreeWidgetItem *item = node(w, text);
    QVERIFY(item);
    // A real mouse click in the viewport, at the centre of the item's rectangle, selects the node
    // the way a user does. The item must be visible, which the expanded root ensures.
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
}

void click(QWidget *w, const char *name)
{
    auto *b = child<QAbstractButton>(w, name);
    QVERIFY(b);
    // A mouse click, unlike setChecked(), goes through the same signals a user's click fires.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    Answers *m_answers = nullptr;

    // A shown window answering through a fresh set of answers.
    frmOptions *open()
    {
        // showWindow() returns the one shared window, so the answers are replaced before they are
        // installed on it.
        delete m_answers;
        m_answers = new Answers;
        frmOptions *w = frmOptions::showWindow();
        w->setSeams(m_answers->seams());
        // Clicks at item rectangles need a laid-out, exposed window. A timeout only warns.
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("window not exposed");
        return w;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        setProgramFolder(m_dir->path());
        SoundsOn = false;
        CorrectionOn = false;
        LiveOptions::discard();
    }
    void cleanup()
    {
        // Deletes the window if the test left it open; instance() is null once it was closed.
        delete frmOptions::instance();
        LiveOptions::discard();
        delete m_answers;
        m_answers = nullptr;
        setProgramFolder(QString());
        m_dir.reset();
    }

    void controlsAndCaptions()
    {
        frmOptions *w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Options"));
        const QList<QPair<const char *, QString>> captions{
            {"Frame1", "User Options"},
            {"Frame2", "Audio Options"},
            {"Frame3", "Message"},
            {"Frame4", "Message of day"},
            {"Frame5", "User Join/Left"},
            {"Frame6", "Styles"},
        };
        for (const auto &[name, text] : captions)
            QCOMPARE(child<QGroupBox>(w, name)->title(), text);
        const QList<QPair<const char *, QString>> buttons{
            {"ChkAU", "Automatic LogIn to chat"},
            {"Command1", "browse"},
            {"Command2", "play"},
            {"chkSound", "Audio Off/On"},
            {"UMBalloon", "Display message in Ballonn on user join/left."},
            {"UMWindows", "Display message in Windows on user join/left."},
            {"ChkMain", "Display message in Main chat on user join/left."},
            {"modBalloon", "Display message of day in balloon windows."},
            {"modWindows", "Display message of day in new Window."},
            {"modMain", "Display message of day in main chat."},
            {"chkLine", "Display Correcting"},
            {"cmdOK", "OK"},
            {"cmdCancel", "Cancel"},
            {"cmdApply", "Apply"},
        };
        for (const auto &[name, text] : buttons)
            QCOMPARE(child<QAbstractButton>(w, name)->text(), text);
        for (const char *name : {"txtNickname", "txtIp", "txtServer", "txtBrowse"})
            QVERIFY(child<QLineEdit>(w, name));
        QStringList labels;
        for (QLabel *l : w->findChildren<QLabel *>())
            labels << l->text();
        for (const char *text : {"Nickname:", "Ip Adress:", "Server adress:", "Skin:"})
            QVERIFY2(labels.contains(QLatin1String(text)), text);

        auto *skins = child<QComboBox>(w, "styleIzbor");
        QVERIFY(skins->isEditable());
        QStringList items;
        for (int i = 0; i < skins->count(); ++i)
            items << skins->itemText(i);
        QCOMPARE(items, LiveOptions::skinNames());

        // The two option groups are independent of each other.
        child<QRadioButton>(w, "UMWindows")->click();
        child<QRadioButton>(w, "modBalloon")->click();
        QVERIFY(child<QRadioButton>(w, "UMWindows")->isChecked());
        QVERIFY(child<QRadioButton>(w, "modBalloon")->isChecked());
        QVERIFY(!child<QRadioButton>(w, "UMBalloon")->isChecked());
        QVERIFY(!child<QRadioButton>(w, "modMain")->isChecked());
    }

    void treeSelectsPages()
    {
        frmOptions *w = open();
        auto *tab = child<QTabWidget>(w, "SSTab1");
        // The tab bar stays hidden; pages change only through the tree.
        QVERIFY(!tab->tabBar()->isVisible());
        QTreeWidgetItem *root = node(w, "Options");
        QVERIFY(root);
        QCOMPARE(root->childCount(), 4);
        QVERIFY(root->isExpanded());
        QCOMPARE(root->data(0, Qt::UserRole).toString(), QStringLiteral("Root"));
        QCOMPARE(w->currentPage(), 0);

        const QStringList texts{"General Options", "Sound", "Message", "Interface"};
        // Pages are visited out of order, and page 2 twice, so the shown page must follow the
        // clicked node.
        for (int page : {3, 1, 2, 0, 2}) {
            QCOMPARE(root->child(page)->text(0), texts.at(page));
            QCOMPARE(root->child(page)->data(0, Qt::UserRole).toString(), QStringLiteral("child%1").arg(page));
            clickNode(w, texts.at(page));
            QCOMPARE(w->currentPage(), page);
        }
        // Clicking the root node keeps the page that was shown.
        clickNode(w, "Options");
        QCOMPARE(w->currentPage(), 2);
        QVERIFY(!tab->tabBar()->isVisible());
    }

    void controlsShowTheFile()
    {
        writeFile("[Sounds]\nMessage=/s/msg.wav\nLogout=\n[UserSvr]\nUser=ann\nSvr=chat.example\nAC=1\n"
                  "[Message]\nUmain=1\nUMsg=Win2\nmssg=Windows\n[Interface]\nStyle=Purple Skin\n");
        LiveOptions::setLocalAddressSource([] { return QStringLiteral("10.1.2.3"); });
        frmOptions *w = open();
        // The source is cleared right after opening, yet the address box keeps the injected value,
        // so the window reads the address once, when it opens.
        LiveOptions::setLocalAddressSource({});
        QCOMPARE(child<QLineEdit>(w, "txtNickname")->text(), QStringLiteral("ann"));
        QCOMPARE(child<QLineEdit>(w, "txtServer")->text(), QStringLiteral("chat.example"));
        QCOMPARE(child<QLineEdit>(w, "txtIp")->text(), QStringLiteral("10.1.2.3"));
        QVERIFY(child<QCheckBox>(w, "ChkAU")->isChecked());
        QVERIFY(child<QCheckBox>(w, "ChkMain")->isChecked());
        // UMsg=Win2 matches no choice, so neither join/left button is checked.
        QVERIFY(!child<QRadioButton>(w, "UMBalloon")->isChecked());
        QVERIFY(!child<QRadioButton>(w, "UMWindows")->isChecked());
        QVERIFY(child<QRadioButton>(w, "modWindows")->isChecked());
        // An unlisted skin still shows as the text of the editable box.
        QCOMPARE(child<QComboBox>(w, "styleIzbor")->currentText(), QStringLiteral("Purple Skin"));

        auto *list = child<QTreeWidget>(w, "soundlist");
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Sound Name"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Sound Directory"));
        QCOMPARE(list->topLevelItemCount(), 5);
        const QString f = m_dir->path();
        const QStringList names{"Message", "Private message", "System message", "User join", "User left"};
        // The emptied Logout value shows its default file.
        const QStringList paths{"/s/msg.wav", f + "/sound/pmprivate.wav", f + "/sound/system.wav",
                                f + "/sound/message.wav", f + "/sound/message.wav"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(list->topLevelItem(i)->text(0), names.at(i));
            QCOMPARE(list->topLevelItem(i)->text(1), paths.at(i));
        }
    }

    void emptyStoredSkinLeavesTheBoxEmpty()
    {
        frmOptions *w = open();
        // Without a Style key both the box and the live skin are empty.
        QCOMPARE(child<QComboBox>(w, "styleIzbor")->currentText(), QString());
        QCOMPARE(LiveOptions::current()->skin(), QString());
    }

    void soundBoxCaption_data()
    {
        QTest::addColumn<bool>("soundsOn");
        QTest::addColumn<QStringList>("captions"); // at creation, after one click, after two
        // When sounds are off, the box starts with its fixed caption. When on, it starts as
        // "Enabled". Afterwards each click sets "Enabled" when checked and "Disabled" when
        // unchecked. Trace with sounds off: "Audio Off/On", then "Enabled", then "Disabled".
        QTest::newRow("sounds off") << false << QStringList{"Audio Off/On", "Enabled", "Disabled"};
        QTest::newRow("sounds on") << true << QStringList{"Enabled", "Disabled", "Enabled"};
    }
    void soundBoxCaption()
    {
        QFETCH(bool, soundsOn);
        QFETCH(QStringList, captions);
        SoundsOn = soundsOn;
        frmOptions *w = open();
        // Shows the Sound page so the box is visible and can be clicked.
        clickNode(w, "Sound");
        auto *box = child<QCheckBox>(w, "chkSound");
        QStringList seen{box->text()};
        QCOMPARE(box->isChecked(), soundsOn);
        QCOMPARE(LiveOptions::current()->soundChoice(), soundsOn);
        click(w, "chkSound");
        seen << box->text();
        // A click changes the live choice at once, before any Apply.
        QCOMPARE(LiveOptions::current()->soundChoice(), !soundsOn);
        click(w, "chkSound");
        seen << box->text();
        QCOMPARE(seen, captions);
    }

    void untouchedSoundBoxWritesOff()
    {
        frmOptions *w = open();
        // An untouched box still writes "Off" and "False" and leaves the global flag off.
        click(w, "cmdApply");
        QCOMPARE(ReadProfileValue("Sounds", "Value"), QStringLiteral("Off"));
        QCOMPARE(ReadProfileValue("DisplayCorrection", "On"), QStringLiteral("False"));
        QVERIFY(!SoundsOn);
    }

    void correctionBoxFollowsTheFlag()
    {
        CorrectionOn = true;
        frmOptions *w = open();
        clickNode(w, "Message");
        QVERIFY(child<QCheckBox>(w, "chkLine")->isChecked());
        click(w, "chkLine");
        QVERIFY(!LiveOptions::current()->correctionChoice());
        QVERIFY(CorrectionOn); // only Apply changes the flag
        click(w, "cmdApply");
        QVERIFY(!CorrectionOn);
        QCOMPARE(ReadProfileValue("DisplayCorrection", "On"), QStringLiteral("False"));
    }

    void browseAndPlay()
    {
        frmOptions *w = open();
        clickNode(w, "Sound");
        auto *list = child<QTreeWidget>(w, "soundlist");
        auto *path = child<QLineEdit>(w, "txtBrowse");
        const QString f = m_dir->path();
        // The first row is selected when the window opens, and the path box follows the selected
        // row.
        QCOMPARE(path->text(), f + "/sound/message.wav"); // the first row, selected

        QTreeWidgetItem *row3 = list->topLevelItem(2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row3).center());
        QCOMPARE(path->text(), f + "/sound/system.wav");

        // Two answers are queued: a file for row 3 and an empty one that cancels the next chooser.
        m_answers->chosenFiles << "/media/bell.wav" << "";
        click(w, "Command1");
        // The chooser opens in the program's sound folder with the audio filter.
        QCOMPARE(m_answers->chooserCalls, QStringList{f + "/sound|" + frmOptions::SoundFileFilter});
        QCOMPARE(frmOptions::SoundFileFilter, QStringLiteral("Audio (*.wav)"));
        QCOMPARE(row3->text(1), QStringLiteral("/media/bell.wav"));
        QCOMPARE(path->text(), QStringLiteral("/media/bell.wav"));
        QCOMPARE(LiveOptions::current()->soundPath(LiveOptions::SystemSound), QStringLiteral("/media/bell.wav"));

        // A cancelled chooser changes no row.
        QTreeWidgetItem *row5 = list->topLevelItem(4);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row5).center());
        click(w, "Command1");
        // The chooser was called a second time, but its empty answer changed nothing. The path box
        // shows row 5's path only because row 5 was selected.
        QCOMPARE(m_answers->chooserCalls.size(), 2);
        QCOMPARE(row5->text(1), f + "/sound/message.wav");
        QCOMPARE(LiveOptions::current()->soundPath(LiveOptions::LeftSound), f + "/sound/message.wav");
        QCOMPARE(path->text(), f + "/sound/message.wav");

        // Play takes the path box as it stands, even a file that does not exist.
        path->setText(QStringLiteral("/nowhere/missing.wav"));
        click(w, "Command2");
        QCOMPARE(m_answers->played, QStringList{"/nowhere/missing.wav"});
    }

    void changesAreLiveAndCancelDropsThem()
    {
        const QByteArray original("[Message]\nUMsg=Ball\nmssg=Main\n[UserSvr]\nUser=ann\n");
        writeFile(original);
        // The options already exist (the main window read the skin), then the user opens the window.
        LiveOptions *before = LiveOptions::current();
        frmOptions *w = open();
        QCOMPARE(LiveOptions::current(), before);
        clickNode(w, "Message");
        click(w, "UMWindows");
        click(w, "modBalloon");
        click(w, "ChkMain");
        clickNode(w, "General Options");
        auto *nick = child<QLineEdit>(w, "txtNickname");
        nick->clear();
        QTest::keyClicks(nick, "bob");
        clickNode(w, "Interface");
        // Index 4 is "Green Skin" in skinNames() order.
        child<QComboBox>(w, "styleIzbor")->setCurrentIndex(4);

        // A reader sees the edits at once.
        LiveOptions *live = LiveOptions::current();
        QCOMPARE(live->joinLeaveChoice(), JoinLeave::Window);
        QCOMPARE(live->motdChoice(), Motd::Balloon);
        QCOMPARE(live->mainChatNotice(), 1);
        QCOMPARE(live->userName(), QStringLiteral("bob"));
        QCOMPARE(live->skin(), QStringLiteral("Green Skin"));

        QPointer<frmOptions> watch(w);
        click(w, "cmdCancel");
        // Cancel discards the shared options and the window at once. The window's deletion waits
        // for the event loop, hence QTRY_VERIFY.
        QVERIFY(!LiveOptions::exists());
        QVERIFY(!frmOptions::instance());
        QTRY_VERIFY(watch.isNull());
        QVERIFY(m_answers->notices.isEmpty());
        // The next reader loads the file again: nothing was written.
        QCOMPARE(LiveOptions::current()->joinLeaveChoice(), JoinLeave::Balloon);
        QCOMPARE(LiveOptions::current()->userName(), QStringLiteral("ann"));
        // The file is compared byte for byte: Cancel wrote nothing.
        QCOMPARE(fileBytes(), original);
        QCOMPARE(ReadProfileValue("Message", "UMsg"), QStringLiteral("Ball"));
    }

    void closeBoxDropsChangesToo()
    {
        frmOptions *w = open();
        click(w, "UMWindows");
        QCOMPARE(LiveOptions::current()->joinLeaveChoice(), JoinLeave::Window);
        w->close();
        QVERIFY(!LiveOptions::exists());
        // No file existed before, and closing must not create one.
        QVERIFY(!QFile::exists(SettingsPath()));
        QCOMPARE(LiveOptions::current()->joinLeaveChoice(), JoinLeave::Balloon);
    }

    void applyKeepsTheWindowAndOkCloses()
    {
        writeFile("[Interface]\nStyle=Blue Skin\n");
        frmOptions *w = open();
        clickNode(w, "Message");
        click(w, "UMWindows");
        clickNode(w, "Interface");
        child<QComboBox>(w, "styleIzbor")->setCurrentIndex(4); // "Green Skin"
        click(w, "cmdApply");
        // The notice comes because the box holds a listed skin that differs from the stored one.
        QCOMPARE(m_answers->notices, QStringList{"Information|New skins will be load on next startup!!"});
        QCOMPARE(ReadProfileValue("Message", "UMsg"), QStringLiteral("Win"));
        QCOMPARE(ReadProfileValue("Interface", "Style"), QStringLiteral("Green Skin"));
        // Apply keeps both the window and the shared options.
        QCOMPARE(frmOptions::instance(), w);
        QVERIFY(LiveOptions::exists());

        // Again: the stored style now equals the box, so no notice.
        click(w, "cmdApply");
        QCOMPARE(m_answers->notices.size(), 1);

        clickNode(w, "General Options");
        // The nickname box was empty, so it now holds the name with blanks around it, and OK
        // stores it trimmed.
        QTest::keyClicks(child<QLineEdit>(w, "txtNickname"), "  zed ");
        QPointer<frmOptions> watch(w);
        click(w, "cmdOK");
        QCOMPARE(ReadProfileValue("UserSvr", "User"), QStringLiteral("zed"));
        QVERIFY(!frmOptions::instance());
        QVERIFY(!LiveOptions::exists());
        QTRY_VERIFY(watch.isNull());
        // OK applied before closing, so the new instance reads the applied Window choice back from
        // the file.
        QCOMPARE(LiveOptions::current()->joinLeaveChoice(), JoinLeave::Window);
    }

    void unknownJoinChoiceSurvivesApply()
    {
        writeFile("[Message]\nUMsg=Win2\n");
        frmOptions *w = open();
        click(w, "cmdApply");
        // The unknown UMsg value survives Apply. The absent mssg and Umain keys are written with
        // their defaults.
        QCOMPARE(ReadProfileValue("Message", "UMsg"), QStringLiteral("Win2"));
        QCOMPARE(ReadProfileValue("Message", "mssg"), QStringLiteral("Main"));
        QCOMPARE(ReadProfileValue("Message", "Umain"), QStringLiteral("0"));
    }

    void oneWindowAtATime()
    {
        frmOptions *w = open();
        // While a window is open, showWindow() returns it rather than a second one.
        QCOMPARE(frmOptions::showWindow(), w);
    }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
