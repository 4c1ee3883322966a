// The server's control window over a real relay core on a free loopback port,
// with plain TCP clients. The tray and the modal boxes are answered by fakes.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "ChatListener.h"
#include "ServerCore.h"
#include "ServerWindowApp.h"
#include "frmMain.h"
#include "modSystemTray.h"

namespace {

// Stands in for the system tray: it records what the window asks of it instead of showing
// anything, and can report no tray at all through available.
class FakeTray : public modSystemTray
{
public:
    bool available = true;
    bool shown = false;
    // Counts RemoveTrayIcon calls, so a test can check the icon is taken down exactly once.
    int removals = 0;
    QString tip;
    QIcon icon;
    QMenu *menu = nullptr;

    bool isAvailable() const override { return available; }
    void AddTrayIcon(QWidget *window, const QString &text, QMenu *rightClickMenu) override
    {
        shown = true;
        tip = text;
        // The window's icon is copied at the moment of the call, so it shows whether the window
        // had an icon by then.
        icon = window->windowIcon();
        menu = rightClickMenu;
    }
    void RemoveTrayIcon() override
    {
        shown = false;
        ++removals;
    }
    // Emits what a real tray sends on a left-click release.
    void leftClick() { emit leftButtonUp(); }
};

// One message box the window asked for, recorded in place of showing it.
struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// A client that speaks the wire as it stands: each message ends with a NUL
// byte, so two messages never run together at the server.
class PlainClient
{
public:
    // The connect is asynchronous; every byte received is appended and never cleared, so
    // hasReceived sees the whole history.
    explicit PlainClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Waits up to 5 s for the connection if it is not yet established.
    bool isConnected() { return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.waitForConnected(5000); }
    void send(const QString &message)
    {
        m_socket.write(message.toUtf8() + '\0');
        m_socket.flush();
    }
    // A plain substring test over all received bytes, NUL separators included, so a text may also
    // match inside a longer message.
    bool hasReceived(const QString &text) const { return m_received.contains(text.toUtf8()); }
    bool isDisconnected() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    // Aborts without Leave, as a crashed client would.
    void drop() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// The window over a core of its own; port 0 takes any free port.
struct Fixture {
    // The fixture never deletes the raw tray pointer; the tray goes with the window.
    explicit Fixture(quint16 port = 0)
        : core(std::make_unique<ServerCore>(port))
        , tray(new FakeTray)
        , window(std::make_unique<frmMain>(core.get(), tray))
    {
        // Boxes are recorded instead of shown modally, so no test blocks on a dialog.
        window->setShowBox([this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            boxes.append({icon, title, text});
        });
        // Quitting only bumps a counter, leaving the test process running.
        window->setQuit([this] { ++quits; });
    }

    template<typename T>
    T *child(const char *name) const
    {
        // Looks a child up by object name; a name that matches nothing gives null.
        return window->findChild<T *>(QLatin1String(name));
    }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QListWidget *users() const { return child<QListWidget>("lstUsers"); }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QMenu *menu(const char *name) const { return child<QMenu>(name); }

    // Texts of the user list from top to bottom.
    QStringList listed() const
    {
        QStringList names;
        for (int k = 0; k < users()->count(); ++k)
            names << users()->item(k)->text();
        return names;
    }
    QStringList listedUnkickable() const
    {
        QStringList names;
        auto *list = child<QListWidget>("lstUnKickable");
        for (int k = 0; k < list->count(); ++k)
            names << list->item(k)->text();
        return names;
    }

    // Returns whether the core ended up listening after the click, which is false for a refused
    // name or a busy port.
    bool start(const QString &name = QStringLiteral("Test server"))
    {
        field("txtName")->setText(name);
        button("cmdListen")->click();
        return core->isListening();
    }

    // Connects and joins; null when the join did not show in the list.
    PlainClient *join(const QString &name)
    {
        // Needs a started server for its port. The client is kept in clients whether or not the
        // join succeeds, so returned pointers stay valid for the fixture's life; the join counts
        // only once the name shows in the window's list, within 5 s.
        clients.push_back(std::make_unique<PlainClient>(core->listeningPort()));
        PlainClient *client = clients.back().get();
        if (!client->isConnected())
            return nullptr;
        client->send(QStringLiteral("Join ") + name);
        QDeadlineTimer deadline(5000);
        while (!listed().contains(name) && !deadline.hasExpired())
            QTest::qWait(5);
        return listed().contains(name) ? client : nullptr;
    }

    // Joins and becomes operator with the password in the window's field.
    PlainClient *joinAsOperator(const QString &name)
    {
        PlainClient *client = join(name);
        if (!client)
            return nullptr;
        // Sends whatever password the window's field holds at this moment.
        client->send(QStringLiteral("Prompt Login:") + field("txtPassword")->text());
        QDeadlineTimer deadline(5000);
        while (!client->hasReceived(QStringLiteral("You are logged in as operator")) && !deadline.hasExpired())
            QTest::qWait(5);
        // Success is judged by the server's reply to this client, not by the window.
        return client->hasReceived(QStringLiteral("You are logged in as operator")) ? client : nullptr;
    }

    void select(const QString &name)
    {
        // Exact match, so a padded name selects only itself; with no match the selection stays as
        // it was.
        const QList<QListWidgetItem *> found = users()->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            users()->setCurrentItem(found.first());
    }

    // Members are destroyed in reverse order: clients first, then the window, and the core last,
    // so the window never outlives the core it points to.
    std::unique_ptr<ServerCore> core;
    FakeTray *tray;
    std::unique_ptr<frmMain> window;
    std::vector<std::unique_ptr<PlainClient>> clients;
    QList<Box> boxes;
    int quits = 0;
};

// Converts twips at 15 per pixel, rounding each value: twips(2280, 0, 4335, 1335) is (152, 0, 289,
// 89), and 1360 gives 91 since 90.67 rounds up.
QRect twips(int left, int top, int width, int height)
{
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0));
}

} // namespace

class tst_ServerWindow : public QObject
{
    Q_OBJECT
private slots:
    void loadShowsTheStoppedServer();
    void geometryFollowsTheTwips_data();
    void geometryFollowsTheTwips();
    void startAndStop();
    void emptyNameIsRefused();
    void failedListenIsShown();
    void userListFollowsJoinsLeavesKicksAndDrops();
    void operatorPasswordIsReadAtLogin();
    void userMenuNeedsSelectionAndNonLeftButton_data();
    void userMenuNeedsSelectionAndNonLeftButton();
    void getIpShowsTheAddress();
    void kickUserKicksUnkickableNames();
    void kickUserUsesTheExactName();
    void usersIndexListsJoinedSlots();
    void exitStopsAndQuits_data();
    void exitStopsAndQuits();
    void closingTheWindowEndsWithoutStopping();
    void trayHidesAndRestores();
    void withoutTrayTheWindowMinimises();
    void secondInstanceIsRefused();
};

void tst_ServerWindow::loadShowsTheStoppedServer()
{
    // The core is built for 1290 and never started, so the label shows that port while nothing
    // binds it.
    Fixture f(1290); // built, never started: nothing binds the port
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Talvora - Server"));
    QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum fix the window at 447 by 233 pixels.
    QCOMPARE(f.window->minimumSize(), QSize(447, 233));
    QCOMPARE(f.window->maximumSize(), QSize(447, 233));
    QVERIFY(!f.window->windowIcon().pixmap(32, 32).isNull());

    QCOMPARE(f.label("lblStatus")->text(), QStringLiteral("Closed..."));
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("0"));
    // Before any listen, the label joins the local address with the configured port.
    QCOMPARE(f.label("lblIpPort")->text(), ChatListener::localIpAddress() + QStringLiteral(":1290"));
    QCOMPARE(f.label("lblVersion")->text(), QStringLiteral("Version: 1.0.0"));
    QCOMPARE(f.button("cmdListen")->text(), QStringLiteral("&Start Server"));
    QCOMPARE(f.button("cmdSysTray")->text(), QStringLiteral("&To System Tray"));
    QVERIFY(f.field("txtName")->text().isEmpty());
    QVERIFY(f.field("txtMessage")->text().isEmpty());
    QVERIFY(!f.field("txtName")->isReadOnly());
    QVERIFY(f.listed().isEmpty());

    QVERIFY(f.field("txtPassword")->text().isEmpty());
    QCOMPARE(f.field("txtPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(f.label("lblOperatorPassword")->text(), QStringLiteral("Operator Password:"));

    for (const char *caption : {"lblServerName", "lblServerMessage", "lblUserCount", "lblServerIpPort",
                                "lblServerStatus"}) {
        QVERIFY2(f.label(caption)->font().bold(), caption);
        QCOMPARE(f.label(caption)->font().pointSizeF(), 8.25);
    }
    QVERIFY(!f.label("lblCount")->font().bold());

    // The tray icon is there from load, with its tip, icon and menu.
    QVERIFY(f.tray->shown);
    QCOMPARE(f.tray->tip, QStringLiteral("Click to restore Server window"));
    QVERIFY(!f.tray->icon.isNull());
    // The tray's right-click menu is the window's own mnu2.
    QCOMPARE(f.tray->menu, f.menu("mnu2"));
    QCOMPARE(f.action("mnuShow")->text(), QStringLiteral("Show Server"));
    QCOMPARE(f.action("mnuExit")->text(), QStringLiteral("Exit Server"));
    // The user menu holds exactly these three actions, in this order.
    QCOMPARE(f.menu("mnu")->actions(),
             (QList<QAction *>{f.action("mnuGetIP"), f.action("mnuKick"), f.action("mnuUsrIndex")}));
    QCOMPARE(f.action("mnuGetIP")->text(), QStringLiteral("GetIP"));
    QCOMPARE(f.action("mnuKick")->text(), QStringLiteral("Kick User"));
    QCOMPARE(f.action("mnuUsrIndex")->text(), QStringLiteral("Users Indexs"));
}

void tst_ServerWindow::geometryFollowsTheTwips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("expected"); // an empty size: only the position is given

    QTest::newRow("fraOptions") << "fraOptions" << twips(2280, 0, 4335, 1335);
    QTest::newRow("txtName") << "txtName" << twips(1680, 240, 2175, 285);
    QTest::newRow("txtMessage") << "txtMessage" << twips(1680, 600, 2175, 285);
    QTest::newRow("txtPassword") << "txtPassword" << twips(1680, 960, 2175, 285);
    QTest::newRow("fraUsers") << "fraUsers" << twips(120, 0, 2055, 3375);
    QTest::newRow("lstUsers") << "lstUsers" << twips(120, 240, 1815, 2865);
    QTest::newRow("fraInfo") << "fraInfo" << twips(2280, 1440, 4335, 1335);
    // A zero size means only the position is compared; twips(1200, 240, 0, 0) checks that lblCount
    // sits at (80, 16).
    QTest::newRow("lblCount") << "lblCount" << twips(1200, 240, 0, 0);
    QTest::newRow("lblIpPort") << "lblIpPort" << twips(1560, 600, 0, 0);
    QTest::newRow("lblStatus") << "lblStatus" << twips(1360, 960, 0, 0);
    QTest::newRow("lblVersion") << "lblVersion" << twips(2280, 3120, 0, 0);
    QTest::newRow("cmdSysTray") << "cmdSysTray" << twips(3840, 3000, 1335, 375);
    QTest::newRow("cmdListen") << "cmdListen" << twips(5280, 3000, 1335, 375);
    QTest::newRow("lstUnKickable") << "lstUnKickable" << twips(6960, 360, 135, 255);
}

void tst_ServerWindow::geometryFollowsTheTwips()
{
    QFETCH(QString, name);
    QFETCH(QRect, expected);
    Fixture f;
    // Found by object name among all descendants, so the frames between need not be named.
    auto *widget = f.window->findChild<QWidget *>(name);
    QVERIFY(widget);
    if (expected.size().isEmpty())
        QCOMPARE(widget->pos(), expected.topLeft());
    else
        QCOMPARE(widget->geometry(), expected);
    // Nothing pokes out of its frame or the window, except the hidden list.
    const QRect inParent = widget->parentWidget()->rect();
    // lstUnKickable starts at x 464 (6960 / 15), right of the 447-pixel window, and must stay
    // clear of its parent's rectangle.
    if (name == QLatin1String("lstUnKickable"))
        QVERIFY(!inParent.intersects(widget->geometry()));
    else
        QVERIFY2(inParent.contains(widget->geometry()), qPrintable(name));
}

void tst_ServerWindow::startAndStop()
{
    Fixture f;
    QVERIFY(f.start());
    QCOMPARE(f.label("lblStatus")->text(), QStringLiteral("Waiting for Connections..."));
    QCOMPARE(f.button("cmdListen")->text(), QStringLiteral("&Close Server"));
    // While running, the name is locked and the message of the day stays editable.
    QVERIFY(f.field("txtName")->isReadOnly());
    QVERIFY(!f.field("txtMessage")->isReadOnly());
    // Port 0 was asked for, so the label must show the port actually bound.
    QVERIFY(f.label("lblIpPort")->text().endsWith(QLatin1Char(':') + QString::number(f.core->listeningPort())));
    QVERIFY(f.core->listeningPort() != 0);

    // Set after the start, yet joiners receive it, so the field is read after the start.
    f.field("txtMessage")->setText(QStringLiteral("Hello there"));
    PlainClient *alice = f.join(QStringLiteral("alice"));
    PlainClient *bob = f.join(QStringLiteral("bob"));
    QVERIFY(alice && bob);
    QCOMPARE(f.listed(), (QStringList{"alice", "bob"}));
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("2"));
    // The texts typed into the window are what joiners get.
    QTRY_VERIFY(bob->hasReceived(QStringLiteral("Welcome Test server")));
    QTRY_VERIFY(bob->hasReceived(QStringLiteral("Msgday Hello there")));

    // The same button now stops the server; list, count and connections are all cleared.
    f.button("cmdListen")->click();
    QVERIFY(!f.core->isListening());
    QCOMPARE(f.label("lblStatus")->text(), QStringLiteral("Closed..."));
    QCOMPARE(f.button("cmdListen")->text(), QStringLiteral("&Start Server"));
    QVERIFY(!f.field("txtName")->isReadOnly());
    QVERIFY(f.listed().isEmpty());
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("0"));
    // Polled, since the closes reach the clients some time after the click.
    QTRY_VERIFY(alice->isDisconnected());
    QTRY_VERIFY(bob->isDisconnected());

    // And again: the list starts afresh.
    QVERIFY(f.start());
    QVERIFY(f.join(QStringLiteral("alice")));
    QCOMPARE(f.listed(), QStringList{"alice"});
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("1"));
    // No box came up in the whole run.
    QVERIFY(f.boxes.isEmpty());
}

void tst_ServerWindow::emptyNameIsRefused()
{
    Fixture f;
    // An empty name makes start() return false with exactly one information box.
    QVERIFY(!f.start(QString()));
    QCOMPARE(f.boxes.size(), 1);
    QCOMPARE(f.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(f.boxes[0].title, QStringLiteral("Message"));
    QCOMPARE(f.boxes[0].text, QStringLiteral("Please enter server name!!"));
    QCOMPARE(f.label("lblStatus")->text(), QStringLiteral("Closed..."));
    QCOMPARE(f.button("cmdListen")->text(), QStringLiteral("&Start Server"));
    QVERIFY(!f.field("txtName")->isReadOnly());
}

void tst_ServerWindow::failedListenIsShown()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::Any, 0));
    // The holder keeps this port bound, so the window's core must fail to listen.
    const quint16 port = holder.serverPort();
    Fixture f(port);

    // The busy port shows in the status label with a reason after the prefix, and no box comes up.
    QVERIFY(!f.start());
    const QString prefix = QStringLiteral("Could not listen on port %1: ").arg(port);
    const QString status = f.label("lblStatus")->text();
    QVERIFY2(status.startsWith(prefix) && status.size() > prefix.size(), qPrintable(status));
    QCOMPARE(f.button("cmdListen")->text(), QStringLiteral("&Start Server"));
    QVERIFY(!f.field("txtName")->isReadOnly());
    QVERIFY(f.boxes.isEmpty());

    // Once the port is free, the same button starts the server.
    holder.close();
    // The holder freed the port, so the same core can bind it on the second click.
    f.button("cmdListen")->click();
    QVERIFY(f.core->isListening());
    QCOMPARE(f.label("lblStatus")->text(), QStringLiteral("Waiting for Connections..."));
    QCOMPARE(f.button("cmdListen")->text(), QStringLiteral("&Close Server"));
}

void tst_ServerWindow::userListFollowsJoinsLeavesKicksAndDrops()
{
    Fixture f;
    // The password is set through the window, which is where operator logins are checked.
    f.window->setOperatorPassword(QStringLiteral("op-secret"));
    QVERIFY(f.start());
    PlainClient *op = f.joinAsOperator(QStringLiteral("op"));
    PlainClient *alice = f.join(QStringLiteral("alice"));
    PlainClient *bob = f.join(QStringLiteral("bob"));
    PlainClient *carol = f.join(QStringLiteral("carol"));
    QVERIFY(op && alice && bob && carol);
    QCOMPARE(f.listed(), (QStringList{"op", "alice", "bob", "carol"}));
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("4"));
    // carol is the fourth entry now and the third after alice leaves, yet stays selected.
    f.select(QStringLiteral("carol"));

    alice->send(QStringLiteral("Leave alice"));
    QTRY_COMPARE(f.listed(), (QStringList{"op", "bob", "carol"}));
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("3"));
    // The operator's selection stays on the same name.
    QCOMPARE(f.users()->currentItem()->text(), QStringLiteral("carol"));

    // The kick comes from a client, and the window's list follows it.
    op->send(QStringLiteral("Prompt KickUser:bob"));
    QTRY_COMPARE(f.listed(), (QStringList{"op", "carol"}));
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("2"));
    QTRY_VERIFY(bob->isDisconnected());

    carol->drop();
    QTRY_COMPARE(f.listed(), QStringList{"op"});
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("1"));
    // With the selected name gone, nothing stays selected.
    QVERIFY(f.users()->selectedItems().isEmpty());
}

void tst_ServerWindow::operatorPasswordIsReadAtLogin()
{
    Fixture f;
    f.window->setOperatorPassword(QStringLiteral("first-secret"));
    QVERIFY(f.start());
    PlainClient *one = f.join(QStringLiteral("one"));
    QVERIFY(one);
    one->send(QStringLiteral("Prompt Login:first-secret"));
    // The first login works with the text set before the start.
    QTRY_VERIFY(one->hasReceived(QStringLiteral("You are logged in as operator")));

    // The field is read when a login arrives: a new text counts at once.
    f.field("txtPassword")->setText(QStringLiteral("second-secret"));
    // Joined after the change; the old text now fails for this new login.
    PlainClient *two = f.join(QStringLiteral("two"));
    QVERIFY(two);
    two->send(QStringLiteral("Prompt Login:first-secret"));
    QTRY_VERIFY(two->hasReceived(QStringLiteral("Wrong operator password")));
    QVERIFY(!two->hasReceived(QStringLiteral("You are logged in as operator")));

    // An empty field entitles nobody.
    f.field("txtPassword")->clear();
    PlainClient *three = f.join(QStringLiteral("three"));
    QVERIFY(three);
    three->send(QStringLiteral("Prompt Login:"));
    // An empty login against an empty field is refused too.
    QTRY_VERIFY(three->hasReceived(QStringLiteral("Wrong operator password")));

    // The password shows in no label of the window.
    f.field("txtPassword")->setText(QStringLiteral("second-secret"));
    // The field holds the secret again while every label's text is searched for it.
    for (QLabel *label : f.window->findChildren<QLabel *>())
        QVERIFY(!label->text().contains(QStringLiteral("second-secret")));
}

void tst_ServerWindow::userMenuNeedsSelectionAndNonLeftButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right, selected") << Qt::RightButton << true << true;
    QTest::newRow("middle, selected") << Qt::MiddleButton << true << true;
    QTest::newRow("left, selected") << Qt::LeftButton << true << false;
    QTest::newRow("right, nothing selected") << Qt::RightButton << false << false;
    QTest::newRow("middle, nothing selected") << Qt::MiddleButton << false << false;
}

void tst_ServerWindow::userMenuNeedsSelectionAndNonLeftButton()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, selected);
    QFETCH(bool, opens);
    Fixture f;
    // The window must be shown and exposed for the mouse events and the menu to appear.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QVERIFY(f.start());
    // Two users, so the press on row 1 and the selection of row 0 differ.
    QVERIFY(f.join(QStringLiteral("alice")) && f.join(QStringLiteral("bob")));
    if (selected)
        f.select(QStringLiteral("alice"));

    // Press on bob: the menu acts on the entry already selected.
    QWidget *viewport = f.users()->viewport();
    // Row 1 is bob, joined second; the press lands on bob while alice may be selected.
    const QPoint at = f.users()->visualItemRect(f.users()->item(1)).center();
    QTest::mousePress(viewport, button, {}, at);
    QMenu *mnu = f.menu("mnu");
    // The menu opens only on a non-left press while an entry is already selected.
    QCOMPARE(mnu->isVisible(), opens);
    if (opens) {
        // The press did not move the selection to bob.
        QCOMPARE(f.users()->currentItem()->text(), QStringLiteral("alice"));
        const QPoint listed = f.users()->mapToGlobal(QPoint(0, 0));
        // 160 twips is 10.67 pixels, rounded to 11; the menu's top is at the height of the pressed
        // point.
        QCOMPARE(mnu->pos().x(), listed.x() + 11); // 160 twips right of the list's edge
        QCOMPARE(mnu->pos().y(), viewport->mapToGlobal(at).y());
        mnu->hide();
    }
    QTest::mouseRelease(viewport, button, {}, at);
}

void tst_ServerWindow::getIpShowsTheAddress()
{
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.join(QStringLiteral("bob")));
    f.select(QStringLiteral("bob"));
    // Acts on the selected name; the box text joins it with the address, here loopback.
    f.action("mnuGetIP")->trigger();
    QCOMPARE(f.boxes.size(), 1);
    QCOMPARE(f.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(f.boxes[0].title, QStringLiteral("User's IP"));
    QCOMPARE(f.boxes[0].text, QStringLiteral("bob's IP is: 127.0.0.1"));
}

void tst_ServerWindow::kickUserKicksUnkickableNames()
{
    Fixture f;
    f.window->setOperatorPassword(QStringLiteral("op-secret"));
    QVERIFY(f.start());
    // The operator logs in so it can ask for bob to be made unkickable.
    PlainClient *op = f.joinAsOperator(QStringLiteral("op"));
    PlainClient *alice = f.join(QStringLiteral("alice"));
    PlainClient *bob = f.join(QStringLiteral("bob"));
    QVERIFY(op && alice && bob);

    op->send(QStringLiteral("Prompt MakemeUnKickable:bob"));
    // The operator's request shows up in the window's hidden unkickable list.
    QTRY_COMPARE(f.listedUnkickable(), QStringList{"bob"});
    op->send(QStringLiteral("Prompt KickUser:bob"));
    // The client's kick is refused while bob is on the list.
    QTRY_VERIFY(op->hasReceived(QStringLiteral("User bobis unkickable")));
    QVERIFY(f.listed().contains(QStringLiteral("bob")));

    // The window kicks as "Server", and no name is safe from it.
    f.select(QStringLiteral("bob"));
    // The menu kick ignores the list, disconnects bob, tells the rest and empties lstUnKickable.
    f.action("mnuKick")->trigger();
    QTRY_VERIFY(bob->hasReceived(QStringLiteral("UKicked Server")));
    QTRY_VERIFY(bob->isDisconnected());
    QTRY_VERIFY(alice->hasReceived(QStringLiteral("Kicked bob")));
    QCOMPARE(f.listed(), (QStringList{"op", "alice"}));
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("2"));
    QVERIFY(f.listedUnkickable().isEmpty());
    QVERIFY(f.boxes.isEmpty());
}

void tst_ServerWindow::kickUserUsesTheExactName()
{
    // A name with blanks around it is a name of its own: kicking it must not
    // throw out the user whose name it resembles.
    Fixture f;
    QVERIFY(f.start());
    PlainClient *bob = f.join(QStringLiteral("bob"));
    PlainClient *padded = f.join(QStringLiteral(" bob "));
    QVERIFY(bob && padded);
    // Selects only the padded entry, through the exact match in select().
    f.select(QStringLiteral(" bob "));
    f.action("mnuKick")->trigger();
    QTRY_VERIFY(padded->isDisconnected());
    QCOMPARE(f.listed(), QStringList{"bob"});
    // The user named plainly bob got nothing and stays connected.
    QVERIFY(!bob->hasReceived(QStringLiteral("UKicked")));
    QVERIFY(!bob->isDisconnected());
}

void tst_ServerWindow::usersIndexListsJoinedSlots()
{
    Fixture f;
    QVERIFY(f.start());
    PlainClient *alice = f.join(QStringLiteral("alice"));
    PlainClient *bob = f.join(QStringLiteral("bob"));
    PlainClient *carol = f.join(QStringLiteral("carol"));
    QVERIFY(alice && bob && carol);
    // bob's leave frees slot 2.
    bob->send(QStringLiteral("Leave bob"));
    QTRY_COMPARE(f.listed(), (QStringList{"alice", "carol"}));

    f.select(QStringLiteral("alice"));
    // Slots keep their numbers after a leave: carol stays 3 while 2 is free.
    f.action("mnuUsrIndex")->trigger();
    QCOMPARE(f.boxes.size(), 1);
    QCOMPARE(f.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(f.boxes[0].title, QStringLiteral("Users Index's"));
    // The index shows joined slots only, so the freed slot 2 is absent.
    QCOMPARE(f.boxes[0].text, QStringLiteral("alice(1)\r\ncarol(3)\r\n"));
}

void tst_ServerWindow::exitStopsAndQuits_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("clientCount");
    QTest::newRow("never started") << false << 0;
    QTest::newRow("listening, nobody ever connected") << true << 0;
    // Exit must work in each state: never started, listening with no one, and listening with
    // users.
    QTest::newRow("listening, two users") << true << 2;
}

void tst_ServerWindow::exitStopsAndQuits()
{
    QFETCH(bool, started);
    QFETCH(int, clientCount);
    Fixture f;
    f.window->show();
    if (started)
        QVERIFY(f.start());
    QList<PlainClient *> clients;
    for (int k = 0; k < clientCount; ++k) {
        clients << f.join(QStringLiteral("user%1").arg(k));
        // Each user must really have joined before exit is tried.
        QVERIFY(clients.last());
    }

    // Exit stops the server, removes the tray icon once, hides the window and asks to quit once.
    f.action("mnuExit")->trigger();
    QCOMPARE(f.quits, 1);
    QVERIFY(!f.tray->shown);
    QCOMPARE(f.tray->removals, 1);
    QVERIFY(!f.core->isListening());
    QCOMPARE(f.label("lblStatus")->text(), QStringLiteral("Closed..."));
    QCOMPARE(f.button("cmdListen")->text(), QStringLiteral("&Start Server"));
    QVERIFY(!f.field("txtName")->isReadOnly());
    QVERIFY(f.listed().isEmpty());
    QCOMPARE(f.label("lblCount")->text(), QStringLiteral("0"));
    QVERIFY(!f.window->isVisible());
    // Every joined client is cut off by the stop.
    for (PlainClient *client : clients)
        QTRY_VERIFY(client->isDisconnected());
}

void tst_ServerWindow::closingTheWindowEndsWithoutStopping()
{
    Fixture f;
    f.window->show();
    QVERIFY(f.start());
    PlainClient *alice = f.join(QStringLiteral("alice"));
    QVERIFY(alice);

    // close() accepts the event; the window asks to quit and takes the tray icon down, but the
    // server keeps running.
    QVERIFY(f.window->close());
    QCOMPARE(f.quits, 1);
    QVERIFY(!f.tray->shown);
    QCOMPARE(f.label("lblStatus")->text(), QStringLiteral("Waiting for Connections..."));
    // The client stays connected while the core exists.
    QVERIFY(!alice->isDisconnected());

    // The program then ends, as runServerWindow does after its loop: the
    // window goes, then the core, and the connections with it.
    f.window.reset(); // the tray goes with it
    f.core.reset();
    // Destroying the core closes the remaining connections.
    QTRY_VERIFY(alice->isDisconnected());
}

void tst_ServerWindow::trayHidesAndRestores()
{
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    // With a tray, the button hides the window; both a left-click on the tray and the Show action
    // bring it back.
    f.button("cmdSysTray")->click();
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.tray->shown);
    f.tray->leftClick();
    QVERIFY(f.window->isVisible());

    f.button("cmdSysTray")->click();
    QVERIFY(!f.window->isVisible());
    f.action("mnuShow")->trigger();
    QVERIFY(f.window->isVisible());
    // Neither hiding nor restoring quits.
    QCOMPARE(f.quits, 0);
}

void tst_ServerWindow::withoutTrayTheWindowMinimises()
{
    Fixture f;
    // No tray: the button minimises instead of hiding, and Show restores the normal state.
    f.tray->available = false;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    f.button("cmdSysTray")->click();
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->isMinimized());
    f.action("mnuShow")->trigger();
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->isMinimized());
}

void tst_ServerWindow::secondInstanceIsRefused()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A temporary folder gives a lock path of its own, away from any real server's lock.
    const QString path = folder.filePath(QStringLiteral("server.lock"));
    QList<Box> boxes;
    // Boxes from the instance check are collected in a local list, as the fixture does for the
    // window.
    const ServerBoxes::ShowBox showBox = [&boxes](QMessageBox::Icon icon, const QString &title,
                                                  const QString &text) { boxes.append({icon, title, text}); };

    QLockFile first(path);
    // The first claim takes the lock without any box.
    QVERIFY(ServerWindowApp::claimSingleInstance(first, showBox));
    QVERIFY(boxes.isEmpty());

    QLockFile second(path);
    // A second lock on the same path fails, and the user sees one warning box.
    QVERIFY(!ServerWindowApp::claimSingleInstance(second, showBox));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes[0].title, QStringLiteral("App already open"));
    QCOMPARE(boxes[0].text, QStringLiteral("Another instance of Talvora Network\r\n"
                                           "Chat Server Is already running.\r\n"
                                           "This instance will be closed."));

    // Once the first one ends, a new start goes ahead.
    first.unlock();
    QLockFile third(path);
    // After the unlock the claim succeeds again, with no new box.
    QVERIFY(ServerWindowApp::claimSingleInstance(third, showBox));
    QCOMPARE(boxes.size(), 1);

    // One lock per port.
    QVERIFY(ServerWindowApp::instanceLockPath(1290) != ServerWindowApp::instanceLockPath(1291));
}

// QTEST_MAIN creates the application type widgets need; the moc include builds this file's
// Q_OBJECT class.
QTEST_MAIN(tst_ServerWindow)
#include "tst_serverwindow.moc"
