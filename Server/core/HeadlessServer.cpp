/*
 * Runs the server without a window: parses the command line into Options, configures a ServerCore
 * from them and the environment, starts listening and turns SIGINT or SIGTERM into an orderly
 * stop. Signals use a self-pipe: the handler writes one byte into a socketpair, and a
 * QSocketNotifier on the other end wakes the Qt event loop, which stops the core and exits the
 * application. The pipe is static, process-wide state, so only one instance installs handlers; the
 * destructor restores the default handlers and closes both ends.
 */
#include "HeadlessServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "Limits.h"
#include "ServerCore.h"

namespace {
// Index 0 is the read end watched by the notifier, index 1 is written by the signal handler; -1
// means the handlers are not installed.
int g_signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    // The handler only calls write(), which may run inside a signal handler; the result is ignored
    // because any byte already waiting still wakes the loop.
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

QString HeadlessServer::usage()
{
    return QStringLiteral(
        "Usage: Server [--headless --name NAME [--motd TEXT] [--port N]]\n"
        "\n"
        "Without arguments the server opens its control window.\n"
        "\n"
        "  --headless     run without a window and start listening at once\n"
        "  --name NAME    the server name sent to every joiner (required)\n"
        "  --motd TEXT    the message of the day (default: empty)\n"
        "  --port N       the TCP port to listen on (default: %1)\n"
        "  --help         show this text\n"
        "\n"
        "The operator password is read from the environment variable\n"
        "TALVORA_OPERATOR_PASSWORD; without it nobody can use operator commands.\n"
        "SIGINT or SIGTERM stop the server.\n")
        .arg(Limits::ChatPort);
}

bool HeadlessServer::parseArguments(const QStringList &arguments, Options &options, QString &error)
{
    // Resets every field first, so nothing from an earlier call survives.
    options = Options();
    options.port = Limits::ChatPort;
    bool haveName = false;
    for (int k = 0; k < arguments.size(); ++k) {
        const QString &argument = arguments[k];
        // Consumes the following argument by advancing k, so a value is never parsed again as an
        // option; for example "--name --port" takes "--port" as the name.
        auto value = [&](QString &out) {
            if (k + 1 >= arguments.size()) {
                error = QStringLiteral("%1 needs a value").arg(argument);
                return false;
            }
            out = arguments[++k];
            return true;
        };
        // Skipped here because main already used it to choose headless mode.
        if (argument == QLatin1String("--headless")) {
            continue;
        } else if (argument == QLatin1String("--name")) {
            if (!value(options.name))
                return false;
            haveName = true;
        } else if (argument == QLatin1String("--motd")) {
            if (!value(options.messageOfTheDay))
                return false;
        } else if (argument == QLatin1String("--port")) {
            QString text;
            if (!value(text))
                return false;
            bool ok = false;
            const uint port = text.toUInt(&ok);
            // toUInt fails on signs and non-digits; "70000" converts but exceeds the range, while
            // "0" is accepted.
            if (!ok || port > 65535) {
                error = QStringLiteral("--port needs a number from 0 to 65535, not \"%1\"").arg(text);
                return false;
            }
            options.port = quint16(port);
        } else {
            error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return false;
        }
    }
    // An explicit empty value such as --name "" fails here as well.
    if (!haveName || options.name.isEmpty()) {
        error = QStringLiteral("a server name is required: --name NAME");
        return false;
    }
    return true;
}

HeadlessServer::HeadlessServer(const Options &options, QObject *parent)
    : QObject(parent)
    , m_core(new ServerCore(options.port, this))
{
    m_core->setServerName(options.name);
    m_core->setMessageOfTheDay(options.messageOfTheDay);
    // An unset or empty variable gives an empty password, which ServerCore treats as entitling
    // nobody.
    const QString password = qEnvironmentVariable("TALVORA_OPERATOR_PASSWORD");
    m_core->setOperatorPassword(password);
}

HeadlessServer::~HeadlessServer()
{
    // Only an instance whose handlers were installed has anything to restore.
    if (g_signalPipe[0] >= 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
}

void HeadlessServer::installSignalHandlers()
{
    // Returns silently when already installed or when socketpair fails; the signals then keep
    // their default action.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        // Reads the byte so the notifier does not keep firing on the same pending data.
        [[maybe_unused]] ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        m_core->stop();
        QTextStream(stdout) << "Server stopped." << Qt::endl;
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int HeadlessServer::start()
{
    // Handlers are in place before listening starts, so a signal arriving during start-up is
    // handled once the event loop runs.
    installSignalHandlers();
    // For a listen failure the status text names the port and the reason, as set by
    // ServerCore::start.
    if (m_core->start() != ServerCore::StartResult::Started) {
        QTextStream(stderr) << m_core->statusText() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Listening on " << m_core->ipPortText() << " (all addresses, port "
                        << m_core->listeningPort() << ")" << Qt::endl;
    return 0;
}
