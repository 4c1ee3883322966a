/*
 * Chooses between the server window and headless mode from the command line and runs the matching
 * event loop. --help or -h anywhere prints the usage and exits with 0; no arguments at all opens
 * the window when it is built in; otherwise --headless must be present and the rest is parsed into
 * options. Bad usage or a failed listen exits with 1.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include "ChatSocket.h"
#include "HeadlessServer.h"

#ifdef TALVORA_SERVER_WINDOW
#include "ServerWindowApp.h"
#endif

int main(int argc, char *argv[])
{
    // Qt's own Unix event loop relays markedly faster than the glib one.
    qputenv("QT_NO_GLIB", "1");

    // For measurements only: the least gap between two plain messages.
    bool gapSet = false;
    // gapSet stays false when the variable is unset or not a valid integer, and the gap is then
    // left alone.
    const int gap = qEnvironmentVariableIntValue("TALVORA_PLAIN_GAP_US", &gapSet);
    if (gapSet)
        ChatSocket::setPlainGapMicroseconds(gap);

    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);

    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << HeadlessServer::usage();
        return 0;
    }

    const bool headless = arguments.contains(QLatin1String("--headless"));
#ifdef TALVORA_SERVER_WINDOW
    // The window opens only with no arguments at all; "--name x" without --headless prints the
    // usage and exits with 1.
    if (!headless && arguments.isEmpty())
        return runServerWindow(argc, argv);
#endif
    if (!headless) {
        QTextStream(stderr) << HeadlessServer::usage();
        return 1;
    }

    HeadlessServer::Options options;
    QString error;
    if (!HeadlessServer::parseArguments(arguments, options, error)) {
        QTextStream(stderr) << "Server: " << error << "\n\n" << HeadlessServer::usage();
        return 1;
    }
    // Created only after parsing succeeds, and before HeadlessServer, whose socket notifier and
    // core need the application object.
    QCoreApplication app(argc, argv);
    HeadlessServer server(options);
    const int status = server.start();
    if (status != 0)
        return status;
    return app.exec();
}
