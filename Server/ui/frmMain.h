#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "ServerBoxes.h"

class QMenu;
class QAction;

namespace Ui {
class frmMain;
}
class ServerCore;
class modSystemTray;

// The operator's control panel: shows the relay core's state (user list,
// count, address and port, status) and forwards the operator's actions (start
// and stop, the user-list menu, the tray). It holds no relay logic.
class frmMain : public QWidget
{
    Q_OBJECT
public:
    // Tip of the notification-area icon.
    static const QString TrayTip;
    static const QString NameMissingText;

    // The window shows core and is shown by tray (taken over; may not be null).
    // The core is not taken over and must outlive the window.
    frmMain(ServerCore *core, modSystemTray *tray, QWidget *parent = nullptr);
    ~frmMain() override;

    // The program's icon, drawn for the server.
    static QIcon programIcon();

    // Seams: modal boxes and ending the program.
    void setShowBox(ServerBoxes::ShowBox showBox);
    void setQuit(std::function<void()> quit);

    // Fills the operator password field (at start only).
    void setOperatorPassword(const QString &password);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Load();
    void Unload();
    void restoreWindow();
    QString selectedEntry() const;
    void showUsers(const QStringList &users);
    void showUnkickable(const QStringList &names);
    void showRunning(bool listening);

    void cmdListen_Click();
    void cmdSysTray_Click();
    void lstUsers_MouseDown(Qt::MouseButton button, const QPoint &listPosition);
    void mnuGetIP_Click();
    void mnuKick_Click();
    void mnuUsrIndex_Click();
    void mnuShow_Click();
    void mnuExit_Click();

    std::unique_ptr<Ui::frmMain> m_ui;
    Ui::frmMain &ui;
    ServerCore *m_core;
    modSystemTray *m_tray;
    QMenu *mnu;
    QAction *mnuGetIP;
    QAction *mnuKick;
    QAction *mnuUsrIndex;
    QMenu *mnu2;
    QAction *mnuShow;
    QAction *mnuExit;
    ServerBoxes::ShowBox m_showBox;
    std::function<void()> m_quit;
    bool m_unloaded = false;
};
