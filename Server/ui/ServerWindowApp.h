#pragma once

#include <QString>
#include <QtGlobal>

#include "ServerBoxes.h"

class QLockFile;

// Runs the server with its control window: builds the application, checks
// that no other instance runs for this user and port, builds the relay core
// on port 1290 and the window, and runs the event loop.
int runServerWindow(int argc, char *argv[]);

namespace ServerWindowApp {

// The lock file that marks a running server for this user and port.
QString instanceLockPath(quint16 port);

// True when lock was taken: this is the only instance. Otherwise shows the
// warning box and returns false; the program then ends.
bool claimSingleInstance(QLockFile &lock, const ServerBoxes::ShowBox &showBox);

extern const QString AlreadyOpenTitle;
extern const QString AlreadyOpenText;

} // namespace ServerWindowApp
