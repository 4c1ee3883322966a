#include "frmMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include "ServerCore.h"
#include "modSystemTray.h"
#include "ui_frmMain.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initServerResources()
{
    Q_INIT_RESOURCE(serverui);
}

const QString frmMain::TrayTip = QStringLiteral("Click to restore Server window");
const QString frmMain::NameMissingText = QStringLiteral("Please enter server name!!");

namespace {

const QString ListenCaption = QStringLiteral("&Start Server");
const QString CloseCaption = QStringLiteral("&Close Server");

// The user-list menu opens this far right of the list's left edge
// (160 twips at 15 twips a pixel, rounded).
constexpr int MenuOffsetX = (160 + 7) / 15;

} // namespace

QIcon frmMain::programIcon()
{
    initServerResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/server/server-%1.png").arg(size), QSize(size, size));
    return icon;
}

frmMain::frmMain(ServerCore *core, modSystemTray *tray, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::frmMain>())
    , ui(*m_ui)
    , m_core(core)
    , m_tray(tray)
    , m_showBox(ServerBoxes::modalBoxes(this))
    , m_quit([] { QCoreApplication::quit(); })
{
    ui.setupUi(this);
    m_tray->setParent(this);

    // A fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setWindowIcon(programIcon());

    // The form is laid out for an 8.25 point sans serif face; the captions
    // are its bold cut.
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPointSizeF(8.25);
    setFont(formFont);
    QFont captionFont = formFont;
    captionFont.setBold(true);
    for (QLabel *caption : {ui.lblServerName, ui.lblServerMessage, ui.lblOperatorPassword,
                            ui.lblUserCount, ui.lblServerIpPort, ui.lblServerStatus})
        caption->setFont(captionFont);
    for (QLabel *value : {ui.lblCount, ui.lblIpPort, ui.lblStatus, ui.lblVersion})
        value->setTextFormat(Qt::PlainText);
    ui.lstUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.lstUsers->viewport()->installEventFilter(this);

    mnu = new QMenu(this);
    mnu->setObjectName(QStringLiteral("mnu"));
    mnuGetIP = mnu->addAction(QStringLiteral("GetIP"));
    mnuGetIP->setObjectName(QStringLiteral("mnuGetIP"));
    mnuKick = mnu->addAction(QStringLiteral("Kick User"));
    mnuKick->setObjectName(QStringLiteral("mnuKick"));
    mnuUsrIndex = mnu->addAction(QStringLiteral("Users Indexs"));
    mnuUsrIndex->setObjectName(QStringLiteral("mnuUsrIndex"));

    mnu2 = new QMenu(this);
    mnu2->setObjectName(QStringLiteral("mnu2"));
    mnuShow = mnu2->addAction(QStringLiteral("Show Server"));
    mnuShow->setObjectName(QStringLiteral("mnuShow"));
    mnuExit = mnu2->addAction(QStringLiteral("Exit Server"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));

    connect(ui.cmdListen, &QPushButton::clicked, this, &frmMain::cmdListen_Click);
    connect(ui.cmdSysTray, &QPushButton::clicked, this, &frmMain::cmdSysTray_Click);
    connect(mnuGetIP, &QAction::triggered, this, &frmMain::mnuGetIP_Click);
    connect(mnuKick, &QAction::triggered, this, &frmMain::mnuKick_Click);
    connect(mnuUsrIndex, &QAction::triggered, this, &frmMain::mnuUsrIndex_Click);
    connect(mnuShow, &QAction::triggered, this, &frmMain::mnuShow_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(m_tray, &modSystemTray::leftButtonUp, this, &frmMain::restoreWindow);

    // The two texts the operator types are read by the core when a joiner is
    // welcomed; the password when a login arrives.
    connect(ui.txtName, &QLineEdit::textChanged, m_core, &ServerCore::setServerName);
    connect(ui.txtMessage, &QLineEdit::textChanged, m_core, &ServerCore::setMessageOfTheDay);
    QPointer<QLineEdit> passwordField(ui.txtPassword);
    m_core->setOperatorPasswordSource(
        [passwordField] { return passwordField ? passwordField->text() : QString(); });

    connect(m_core, &ServerCore::userListChanged, this, &frmMain::showUsers);
    connect(m_core, &ServerCore::unkickableListChanged, this, &frmMain::showUnkickable);
    connect(m_core, &ServerCore::userCountChanged, this,
            [this](int count) { ui.lblCount->setText(QString::number(count)); });
    connect(m_core, &ServerCore::statusChanged, this, [this](const QString &status) {
        ui.lblStatus->setText(status);
        ui.lblStatus->setToolTip(status);
    });
    connect(m_core, &ServerCore::runningChanged, this, &frmMain::showRunning);

    Load();
}

frmMain::~frmMain()
{
    if (!m_unloaded)
        m_tray->RemoveTrayIcon();
}

void frmMain::setShowBox(ServerBoxes::ShowBox showBox)
{
    m_showBox = std::move(showBox);
}

void frmMain::setQuit(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

void frmMain::setOperatorPassword(const QString &password)
{
    ui.txtPassword->setText(password);
}

// The instance check comes before, where the program starts (one lock per
// user and port); the core was built with its port and start time.
void frmMain::Load()
{
    m_core->setServerName(ui.txtName->text());
    m_core->setMessageOfTheDay(ui.txtMessage->text());
    ui.lblIpPort->setText(m_core->ipPortText());
    ui.lblCount->setText(m_core->countText());
    ui.lblStatus->setText(m_core->statusText());
    ui.lblStatus->setToolTip(m_core->statusText());
    ui.lblVersion->setText(m_core->versionText());
    showUsers(m_core->userList());
    showUnkickable(m_core->unkickableList());
    showRunning(m_core->isListening());
    m_tray->AddTrayIcon(this, TrayTip, mnu2);
}

// Ends the program. The clients are not told; their connections end with it.
void frmMain::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_tray->RemoveTrayIcon();
    m_quit();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    Unload();
    event->accept();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.lstUsers->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton) {
            lstUsers_MouseDown(press->button(),
                               ui.lstUsers->viewport()->mapTo(ui.lstUsers, press->position().toPoint()));
            // Other buttons leave the selection as it is.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::showRunning(bool listening)
{
    ui.cmdListen->setText(listening ? CloseCaption : ListenCaption);
    ui.txtName->setReadOnly(listening);
    // The port is known for sure once bound.
    ui.lblIpPort->setText(m_core->ipPortText());
}

void frmMain::showUsers(const QStringList &users)
{
    // Keep the operator's selection on the same name where it still stands.
    const int row = ui.lstUsers->currentRow();
    const QString selected = selectedEntry();
    ui.lstUsers->clear();
    ui.lstUsers->addItems(users);
    if (selected.isNull())
        return;
    int keep = (row >= 0 && row < users.size() && users[row] == selected) ? row : users.indexOf(selected);
    if (keep >= 0)
        ui.lstUsers->setCurrentRow(keep);
}

void frmMain::showUnkickable(const QStringList &names)
{
    ui.lstUnKickable->clear();
    ui.lstUnKickable->addItems(names);
}

QString frmMain::selectedEntry() const
{
    const QList<QListWidgetItem *> selected = ui.lstUsers->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void frmMain::restoreWindow()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// ---- the operator's actions -----------------------------------------------

void frmMain::cmdListen_Click()
{
    if (m_core->isListening()) {
        m_core->stop();
        return;
    }
    // A failed listen shows its reason in the status label; the window stays
    // stopped.
    if (m_core->start() == ServerCore::StartResult::NameMissing)
        m_showBox(QMessageBox::Information, QStringLiteral("Message"), NameMissingText);
}

void frmMain::cmdSysTray_Click()
{
    // Without a notification area a hidden window could not come back.
    if (m_tray->isAvailable())
        hide();
    else
        showMinimized();
}

void frmMain::lstUsers_MouseDown(Qt::MouseButton button, const QPoint &listPosition)
{
    if (button == Qt::LeftButton || ui.lstUsers->selectedItems().isEmpty())
        return;
    mnu->popup(ui.lstUsers->mapToGlobal(QPoint(MenuOffsetX, listPosition.y())));
}

void frmMain::mnuGetIP_Click()
{
    const QString name = selectedEntry();
    if (name.isNull())
        return;
    m_showBox(QMessageBox::Information, QStringLiteral("User's IP"),
              name + QStringLiteral("'s IP is: ") + m_core->GetIP(name));
}

void frmMain::mnuKick_Click()
{
    // The entry is the name exactly as it joined.
    const QString name = selectedEntry();
    if (name.isNull())
        return;
    m_core->KickUser(name, ServerCore::ServerSender, true);
}

void frmMain::mnuUsrIndex_Click()
{
    m_showBox(QMessageBox::Information, QStringLiteral("Users Index's"), m_core->usersIndexText());
}

void frmMain::mnuShow_Click()
{
    restoreWindow();
}

void frmMain::mnuExit_Click()
{
    m_core->stop();
    Unload();
    close();
}
