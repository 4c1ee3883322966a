/*
 * Checks the tray component frmSysTray against a fake backend that records every desktop request
 * into a shared TrayCalls record, which stays readable after the component and its backend are
 * destroyed. Numeric notification codes are fed either through the backend the component owns or
 * straight into HandleNotification. EventLog turns the resulting signals into strings, so a whole
 * sequence is compared at once. Further tests cover cutting texts to fixed limits, icon updates,
 * the popup menu with its item zero that exists from construction and is emptied rather than
 * removed, default-item handling, and the Qt backend running where no notification area exists.
 */
#include <memory>

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include "QtSysTrayBackend.h"
#include "SysTrayCodes.h"
#include "frmSysTray.h"

namespace {

// What the component asked of the desktop, kept beyond the component's life.
struct TrayCalls
{
    // Names of the backend calls in the order made: add, tip, icon, balloon, remove.
    QStringList log;
    // Last tip passed by add or setTip, so it shows the text after any cutting.
    QString tip;
    QString balloonMessage;
    QString balloonTitle;
    // Stays -1 until a balloon is shown, so a test can tell that no balloon call happened.
    int balloonIcon = -1;
    int balloonTimeout = -1;
    // Set by the fake backend's constructor and cleared by its destructor. It lets a test inject
    // codes into the backend the tray owns, and check that the tray deleted that backend.
    SysTrayBackend *backend = nullptr;
};

// Backend that touches no desktop and records each request into the shared TrayCalls.
class FakeTrayBackend : public SysTrayBackend
{
public:
    explicit FakeTrayBackend(std::shared_ptr<TrayCalls> calls) : m_calls(std::move(calls))
    {
        m_calls->backend = this;
    }
    ~FakeTrayBackend() override { m_calls->backend = nullptr; }
    // The icon itself is not recorded, only the call and the tip the tray starts with.
    void add(const QIcon &, const QString &tip) override
    {
        m_calls->log << QStringLiteral("add");
        m_calls->tip = tip;
    }
    void setTip(const QString &tip) override
    {
        m_calls->log << QStringLiteral("tip");
        m_calls->tip = tip;
    }
    void setIcon(const QIcon &) override { m_calls->log << QStringLiteral("icon"); }
    // Records the arguments exactly as received, so a test can see what the component cut and what
    // it passed on unchanged, such as the timeout.
    void showBalloon(const QString &message, const QString &title, int iconKind,
                     int timeoutMs) override
    {
        m_calls->log << QStringLiteral("balloon");
        m_calls->balloonMessage = message;
        m_calls->balloonTitle = title;
        m_calls->balloonIcon = iconKind;
        m_calls->balloonTimeout = timeoutMs;
    }
    void remove() override { m_calls->log << QStringLiteral("remove"); }

private:
    // Shared with the test, so the record outlives this backend once the tray deletes it.
    std::shared_ptr<TrayCalls> m_calls;
};

// Every event of a component, in the order raised, as "Name(arg)".
class EventLog : public QObject
{
public:
    // Each connection uses this object as context, so the lambdas stop firing once the log is
    // destroyed. Buttons are recorded as numbers, 1 for left and 2 for right in the tests below.
    explicit EventLog(frmSysTray *tray)
    {
        connect(tray, &frmSysTray::SysTrayMouseDown, this,
                [this](int b) { events << QStringLiteral("MouseDown(%1)").arg(b); });
        connect(tray, &frmSysTray::SysTrayMouseUp, this,
                [this](int b) { events << QStringLiteral("MouseUp(%1)").arg(b); });
        connect(tray, &frmSysTray::SysTrayMouseMove, this,
                [this] { events << QStringLiteral("MouseMove"); });
        connect(tray, &frmSysTray::SysTrayDoubleClick, this,
                [this](int b) { events << QStringLiteral("DoubleClick(%1)").arg(b); });
        connect(tray, &frmSysTray::MenuClick, this, [this](int i, const QString &key) {
            events << QStringLiteral("MenuClick(%1,%2)").arg(i).arg(key);
        });
        connect(tray, &frmSysTray::BalloonShow, this, [this] { events << QStringLiteral("BalloonShow"); });
        connect(tray, &frmSysTray::BalloonHide, this, [this] { events << QStringLiteral("BalloonHide"); });
        connect(tray, &frmSysTray::BalloonTimeOut, this,
                [this] { events << QStringLiteral("BalloonTimeOut"); });
        connect(tray, &frmSysTray::BalloonClicked, this,
                [this] { events << QStringLiteral("BalloonClicked"); });
    }
    QStringList events;
};

// The tray takes the fake backend by unique_ptr and so owns it; the caller keeps only the shared
// record. No parent is given, so the returned pointer alone decides the tray's lifetime.
std::unique_ptr<frmSysTray> makeTray(const std::shared_ptr<TrayCalls> &calls)
{
    return std::make_unique<frmSysTray>(nullptr, std::make_unique<FakeTrayBackend>(calls));
}

// The three items the client's main window puts in.
void addClientItems(frmSysTray &tray)
{
    // QCOMPARE in a void helper returns from the helper on failure and marks the test failed.
    // Passing true makes Show the default, and "-" with an empty key becomes a separator at index
    // 1.
    QCOMPARE(tray.AddMenuItem(QStringLiteral("&Show"), QStringLiteral("open"), true), 0);
    QCOMPARE(tray.AddMenuItem(QStringLiteral("-"), QString(), false), 1);
    QCOMPARE(tray.AddMenuItem(QStringLiteral("&Close"), QStringLiteral("close"), false), 2);
}

// Reads captions back by index, item zero included.
QStringList captions(const frmSysTray &tray)
{
    QStringList out;
    for (int i = 0; i < tray.menuItemCount(); ++i)
        out << tray.menuItemCaption(i);
    return out;
}

// Keys in item order; a separator's key comes back empty.
QStringList keys(const frmSysTray &tray)
{
    QStringList out;
    for (int i = 0; i < tray.menuItemCount(); ++i)
        out << tray.menuItemKey(i);
    return out;
}

} // namespace

// Needed so QTest::addColumn and QFETCH can store this enum in the data table.
Q_DECLARE_METATYPE(SysTrayEvent::Kind)

class TestSysTray : public QObject
{
    Q_OBJECT
private slots:
    // Per the table, a left click raises MouseDown only on release (514) with button 1 and never
    // MouseUp. A right click raises MouseDown on press (516) and MouseUp on release (517), both
    // with button 2. Left and middle presses, and the codes around the balloon range such as 1025
    // and 1030, give None with button 0.
    void codeToEvent_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<SysTrayEvent::Kind>("kind");
        QTest::addColumn<int>("button");
        QTest::newRow("512 move") << 512 << SysTrayEvent::MouseMove << 0;
        QTest::newRow("513 left press") << 513 << SysTrayEvent::None << 0;
        QTest::newRow("514 left release") << 514 << SysTrayEvent::MouseDown << 1;
        QTest::newRow("515 left double") << 515 << SysTrayEvent::DoubleClick << 1;
        QTest::newRow("516 right press") << 516 << SysTrayEvent::MouseDown << 2;
        QTest::newRow("517 right release") << 517 << SysTrayEvent::MouseUp << 2;
        QTest::newRow("518 right double") << 518 << SysTrayEvent::DoubleClick << 2;
        QTest::newRow("519 middle press") << 519 << SysTrayEvent::None << 0;
        QTest::newRow("1026 shown") << 1026 << SysTrayEvent::BalloonShow << 0;
        QTest::newRow("1027 hidden") << 1027 << SysTrayEvent::BalloonHide << 0;
        QTest::newRow("1028 timed out") << 1028 << SysTrayEvent::BalloonTimeOut << 0;
        QTest::newRow("1029 clicked") << 1029 << SysTrayEvent::BalloonClicked << 0;
        QTest::newRow("1025") << 1025 << SysTrayEvent::None << 0;
        QTest::newRow("1030") << 1030 << SysTrayEvent::None << 0;
        QTest::newRow("0") << 0 << SysTrayEvent::None << 0;
        QTest::newRow("-514") << -514 << SysTrayEvent::None << 0;
    }
    void codeToEvent()
    {
        QFETCH(int, code);
        QFETCH(SysTrayEvent::Kind, kind);
        QFETCH(int, button);
        const SysTrayEvent event = sysTrayEventForCode(code);
        QCOMPARE(event.kind, kind);
        QCOMPARE(event.button, button);
    }

    void codeSequencesRaiseEventsInOrder_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("single left click")
            << QList<int>{513, 514} << QStringList{QStringLiteral("MouseDown(1)")};
        QTest::newRow("right click")
            << QList<int>{516, 517}
            << QStringList{QStringLiteral("MouseDown(2)"), QStringLiteral("MouseUp(2)")};
        // The tray does no merging: the double-click sequence as reported gives MouseDown,
        // DoubleClick and MouseDown again, each raised as it arrives.
        QTest::newRow("514 515 514")
            << QList<int>{514, 515, 514}
            << QStringList{QStringLiteral("MouseDown(1)"), QStringLiteral("DoubleClick(1)"),
                           QStringLiteral("MouseDown(1)")};
        QTest::newRow("balloon life")
            << QList<int>{1026, 512, 1029, 1027, 1028}
            << QStringList{QStringLiteral("BalloonShow"), QStringLiteral("MouseMove"),
                           QStringLiteral("BalloonClicked"), QStringLiteral("BalloonHide"),
                           QStringLiteral("BalloonTimeOut")};
        // Codes that map to None are dropped silently and raise nothing.
        QTest::newRow("unknown codes") << QList<int>{0, 513, 700, 2000} << QStringList{};
    }
    void codeSequencesRaiseEventsInOrder()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, events);
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        EventLog log(tray.get());
        // Through the backend's channel, as the desktop reports them.
        for (int code : codes)
            calls->backend->notify(code);
        // Comparing whole lists checks the order and that no extra signal was raised.
        QCOMPARE(log.events, events);
    }

    // Qt activation reasons are turned into the same codes the desktop sends, then fed straight to
    // HandleNotification without the backend. A Context reason yields both MouseDown(2) and
    // MouseUp(2), while MiddleClick and Unknown raise nothing.
    void qtActivationBecomesCodes_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("trigger") << int(QSystemTrayIcon::Trigger)
                                 << QStringList{QStringLiteral("MouseDown(1)")};
        QTest::newRow("context") << int(QSystemTrayIcon::Context)
                                 << QStringList{QStringLiteral("MouseDown(2)"),
                                                QStringLiteral("MouseUp(2)")};
        QTest::newRow("double") << int(QSystemTrayIcon::DoubleClick)
                                << QStringList{QStringLiteral("DoubleClick(1)")};
        QTest::newRow("middle") << int(QSystemTrayIcon::MiddleClick) << QStringList{};
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << QStringList{};
    }
    void qtActivationBecomesCodes()
    {
        QFETCH(int, reason);
        QFETCH(QStringList, events);
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        EventLog log(tray.get());
        for (int code : sysTrayCodesForActivation(QSystemTrayIcon::ActivationReason(reason)))
            tray->HandleNotification(code);
        QCOMPARE(log.events, events);
    }

    // Constructing the tray makes exactly one backend call, add, carrying the program description
    // as the tip.
    void tipStartsAsProgramDescription()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        QCOMPARE(tray->ToolTip(), QStringLiteral("Talvora Client"));
        QCOMPARE(calls->log, QStringList{QStringLiteral("add")});
        QCOMPARE(calls->tip, QStringLiteral("Talvora Client"));
    }

    void textsAreCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        const QString a200(200, QLatin1Char('a'));
        // The tip limit is 127 UTF-16 units, so 200 'a' come back as the first 127.
        QTest::newRow("tip of 200") << a200 << 127 << QString(127, QLatin1Char('a'));
        QTest::newRow("exactly the limit") << QString(127, QLatin1Char('b')) << 127
                                           << QString(127, QLatin1Char('b'));
        QTest::newRow("empty") << QString() << 127 << QString();
        // A character outside the basic plane across the cut goes whole.
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        // With limit 63, 62 'x' put the two-unit pair at units 63 and 64, so a cut at 63 would
        // split it; the pair is dropped and 62 units remain. With 61 'x' the pair sits at units 62
        // and 63 and fits whole, so only the trailing "yy" is cut.
        QTest::newRow("pair across the cut")
            << QString(62, QLatin1Char('x')) + smile << 63 << QString(62, QLatin1Char('x'));
        QTest::newRow("pair before the cut")
            << QString(61, QLatin1Char('x')) + smile + QStringLiteral("yy") << 63
            << QString(61, QLatin1Char('x')) + smile;
    }
    void textsAreCut()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(cutTrayText(text, limit), expected);
    }

    // 200 characters cut to 127 keep all 100 't' and the first 27 'u'. The stored tip and the one
    // handed to the backend are the same cut text, and a short second tip replaces the first
    // whole.
    void tipWriteIsCutAndPassedOn()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        tray->setToolTip(QString(100, QLatin1Char('t')) + QString(100, QLatin1Char('u')));
        const QString expected = QString(100, QLatin1Char('t')) + QString(27, QLatin1Char('u'));
        QCOMPARE(tray->ToolTip(), expected);
        QCOMPARE(calls->tip, expected);
        tray->setToolTip(QStringLiteral("Talvora 1.0!"));
        QCOMPARE(tray->ToolTip(), QStringLiteral("Talvora 1.0!"));
        QCOMPARE(calls->tip, QStringLiteral("Talvora 1.0!"));
    }

    // The message is cut to 255 and the title to 63, while the icon kind and a 50 ms timeout reach
    // the backend unchanged. Timeout limits are applied by the Qt backend; see
    // balloonStaysWithinTheDesktopLimits.
    void balloonIsCutAndTimeoutPassedUnchanged()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        tray->ShowBalloonTip(QString(300, QLatin1Char('m')), QString(100, QLatin1Char('t')), 1, 50);
        QCOMPARE(calls->balloonMessage, QString(255, QLatin1Char('m')));
        QCOMPARE(calls->balloonTitle, QString(63, QLatin1Char('t')));
        QCOMPARE(calls->balloonIcon, 1);
        QCOMPARE(calls->balloonTimeout, 50);
    }

    // A new tray already holds a non-null icon. Setting that same icon makes no backend call, a
    // different one logs "icon" once, and setting it again adds nothing, leaving two log entries.
    void iconChangesOnlyWhenDifferent()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        const QIcon initial = tray->IconHandle();
        QVERIFY(!initial.isNull());
        tray->setIconHandle(initial);
        QCOMPARE(calls->log, QStringList{QStringLiteral("add")});
        QPixmap red(16, 16);
        red.fill(Qt::red);
        const QIcon other(red);
        tray->setIconHandle(other);
        QCOMPARE(calls->log, (QStringList{QStringLiteral("add"), QStringLiteral("icon")}));
        QCOMPARE(tray->IconHandle().cacheKey(), other.cacheKey());
        tray->setIconHandle(other);
        QCOMPARE(calls->log.size(), 2);
    }

    // Destroying the tray ends with a remove call and deletes the backend it owned, which clears
    // the shared pointer.
    void destructionRemovesTheIcon()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        tray.reset();
        QCOMPARE(calls->log.last(), QStringLiteral("remove"));
        QVERIFY(!calls->backend);
    }

    // A new tray has one hidden, empty item at index 0, with default index 0. The first
    // AddMenuItem fills that slot rather than appending, so it returns 0 and the count stays 1.
    // The next one appends at 1, and passing true moves the default there.
    void elementZeroExistsHiddenUntilFirstItem()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        QCOMPARE(tray->menuItemCount(), 1);
        QVERIFY(!tray->menuItemVisible(0));
        QCOMPARE(tray->menuItemCaption(0), QString());
        QCOMPARE(tray->DefaultMenuIndex(), 0);
        QCOMPARE(tray->AddMenuItem(QStringLiteral("&Show"), QStringLiteral("open")), 0);
        QCOMPARE(tray->menuItemCount(), 1);
        QVERIFY(tray->menuItemVisible(0));
        QCOMPARE(tray->AddMenuItem(QStringLiteral("&Close"), QStringLiteral("close"), true), 1);
        QCOMPARE(tray->DefaultMenuIndex(), 1);
    }

    // A "-" caption becomes a real separator action, and the menu holds one action per item in the
    // same order.
    void clientMenuIsBuilt()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        QCOMPARE(captions(*tray),
                 (QStringList{QStringLiteral("&Show"), QStringLiteral("-"), QStringLiteral("&Close")}));
        QCOMPARE(keys(*tray), (QStringList{QStringLiteral("open"), QString(), QStringLiteral("close")}));
        QCOMPARE(tray->DefaultMenuIndex(), 0);
        const QList<QAction *> actions = tray->menu()->actions();
        QCOMPARE(actions.size(), 3);
        QVERIFY(!actions.at(0)->isSeparator());
        QVERIFY(actions.at(1)->isSeparator());
        QVERIFY(!actions.at(2)->isSeparator());
    }

    // Removing index 1 shifts Close and its key from 2 to 1, and its action moves with it.
    void removeMovesFollowersUp()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        tray->RemoveMenuItem(1);
        QCOMPARE(captions(*tray), (QStringList{QStringLiteral("&Show"), QStringLiteral("&Close")}));
        QCOMPARE(keys(*tray), (QStringList{QStringLiteral("open"), QStringLiteral("close")}));
        QCOMPARE(tray->menu()->actions().size(), 2);
        QVERIFY(!tray->menu()->actions().at(1)->isSeparator());
    }

    // Enabled state belongs to the index, not the item. With Show, -, Close, Extra, index 1 is
    // greyed and then removed; captions shift down but the flag stays at 1, while Extra, now at 2,
    // stays enabled.
    void enabledStateStaysWithThePlace()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        tray->AddMenuItem(QStringLiteral("&Extra"), QStringLiteral("extra"));
        tray->EnableMenuItem(1, false);
        tray->RemoveMenuItem(1);
        QCOMPARE(captions(*tray),
                 (QStringList{QStringLiteral("&Show"), QStringLiteral("&Close"), QStringLiteral("&Extra")}));
        QVERIFY(tray->menuItemEnabled(0));
        QVERIFY(!tray->menuItemEnabled(1)); // "&Close" moved into the greyed place
        QVERIFY(tray->menuItemEnabled(2));
    }

    // Removing index 0 does not take it out: its caption is blanked and the count stays 3, so the
    // other items keep their indexes.
    void removingItemZeroOnlyEmptiesIt()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        tray->RemoveMenuItem(0);
        QCOMPARE(captions(*tray), (QStringList{QString(), QStringLiteral("-"), QStringLiteral("&Close")}));
        QCOMPARE(tray->menuItemCount(), 3);
    }

    // Negative and too-large indexes are ignored by EnableMenuItem and RemoveMenuItem, and reading
    // a caption past the end gives an empty string.
    void indicesOutsideTheItemsAreIgnored()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        for (int bad : {-1, 3, 100}) {
            tray->EnableMenuItem(bad, false);
            tray->RemoveMenuItem(bad);
        }
        QCOMPARE(tray->menuItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(tray->menuItemEnabled(i));
        QCOMPARE(tray->menuItemCaption(3), QString());
    }

    // After the default is set to 1, setting an index outside 0..2 resets it to 0 rather than
    // keeping 1.
    void defaultIndexFallsBackToZero_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("beyond the last") << 3 << 0;
        QTest::newRow("last") << 2 << 2;
        QTest::newRow("middle") << 1 << 1;
    }
    void defaultIndexFallsBackToZero()
    {
        QFETCH(int, index);
        QFETCH(int, expected);
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        tray->setDefaultMenuIndex(1);
        tray->setDefaultMenuIndex(index);
        QCOMPARE(tray->DefaultMenuIndex(), expected);
    }

    // Each choice reports the item's current index and key. After index 1 is removed, the Close
    // action that was at 2 reports 1.
    void menuChoiceRaisesIndexAndKey()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        EventLog log(tray.get());
        tray->menu()->actions().at(2)->trigger();
        tray->menu()->actions().at(0)->trigger();
        tray->RemoveMenuItem(1);
        tray->menu()->actions().at(1)->trigger();
        QCOMPARE(log.events, (QStringList{QStringLiteral("MenuClick(2,close)"),
                                          QStringLiteral("MenuClick(0,open)"),
                                          QStringLiteral("MenuClick(1,close)")}));
    }

    // ShowMenu makes the default item the menu's default action and sets its font bold, leaving
    // the others plain. The menu is hidden after each check so the popup does not stay open.
    void showMenuMarksTheDefaultBold()
    {
        auto calls = std::make_shared<TrayCalls>();
        auto tray = makeTray(calls);
        addClientItems(*tray);
        tray->setDefaultMenuIndex(2);
        tray->ShowMenu();
        QVERIFY(tray->menu()->isVisible());
        const QList<QAction *> actions = tray->menu()->actions();
        QCOMPARE(tray->menu()->defaultAction(), actions.at(2));
        QVERIFY(actions.at(2)->font().bold());
        QVERIFY(!actions.at(0)->font().bold());
        tray->menu()->hide();
        // A default left pointing past the items after a removal shows no bold item.
        tray->RemoveMenuItem(2);
        tray->ShowMenu();
        QCOMPARE(tray->menu()->defaultAction(), nullptr);
        tray->menu()->hide();
    }

    // Built with its own Qt-based backend rather than the fake. Every call must return without
    // raising an event, and the tip still reads back as written.
    void qtBackendWorksWithoutATray()
    {
        // Offscreen there is no notification area: nothing shows, nothing waits.
        frmSysTray tray;
        EventLog log(&tray);
        tray.setToolTip(QStringLiteral("Talvora 1.0!"));
        tray.setIconHandle(QIcon());
        QCOMPARE(tray.AddMenuItem(QStringLiteral("&Show"), QStringLiteral("open"), true), 0);
        tray.ShowBalloonTip(QStringLiteral("Ann has join the chat!!!"), QStringLiteral("New User"), 1, 3000);
        tray.ShowMenu();
        tray.menu()->hide();
        QCOMPARE(tray.ToolTip(), QStringLiteral("Talvora 1.0!"));
        QVERIFY(log.events.isEmpty());
    }

    // effectiveBalloonMs clamps a requested time into MinBalloonMs..MaxBalloonMs. 50 and -1 rise
    // to the minimum, 600000 falls to the maximum, and 15000 lies within and passes unchanged.
    void balloonStaysWithinTheDesktopLimits()
    {
        QCOMPARE(QtSysTrayBackend::effectiveBalloonMs(50), QtSysTrayBackend::MinBalloonMs);
        QCOMPARE(QtSysTrayBackend::effectiveBalloonMs(15000), 15000);
        QCOMPARE(QtSysTrayBackend::effectiveBalloonMs(600000), QtSysTrayBackend::MaxBalloonMs);
        QCOMPARE(QtSysTrayBackend::effectiveBalloonMs(-1), QtSysTrayBackend::MinBalloonMs);
    }
};

// QTEST_MAIN creates the application object, which must be a widget application here because the
// tests build and show a QMenu.
QTEST_MAIN(TestSysTray)
#include "tst_systray.moc"
