#include "ServerWindowApp.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

#include "Limits.h"
#include "QtSystemTray.h"
#include "ServerCore.h"
#include "frmMain.h"

namespace ServerWindowApp {

const QString AlreadyOpenTitle = QStringLiteral("App already open");
const QString AlreadyOpenText = QStringLiteral(
    "Another instance of Talvora Network\r\nChat Server Is already running.\r\nThis instance will be closed.");

QString instanceLockPath(quint16 port)
{
    // The runtime folder is the user's own; the temporary one is shared, so
    // the name carries the user as well.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return QDir(folder).filePath(
        QStringLiteral("talvora-server-%1-%2.lock").arg(::getuid()).arg(port));
}

bool claimSingleInstance(QLockFile &lock, const ServerBoxes::ShowBox &showBox)
{
    // A running server holds its lock for hours: only a lock whose process is
    // gone counts as stale.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    showBox(QMessageBox::Warning, AlreadyOpenTitle, AlreadyOpenText);
    return false;
}

} // namespace ServerWindowApp

int runServerWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvora Server"));
    QApplication::setApplicationVersion(QStringLiteral(TALVORA_VERSION));
    // The window may hide in the tray while a box closes: only Exit ends.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(frmMain::programIcon());

    QLockFile lock(ServerWindowApp::instanceLockPath(Limits::ChatPort));
    if (!ServerWindowApp::claimSingleInstance(lock, ServerBoxes::modalBoxes(nullptr)))
        return 1;

    ServerCore core(Limits::ChatPort);
    frmMain window(&core, new QtSystemTray);
    window.setOperatorPassword(qEnvironmentVariable("TALVORA_OPERATOR_PASSWORD"));
    window.show();
    return app.exec();
}
