#pragma once

#include <QObject>
#include <QStringList>

class QSocketNotifier;
class ServerCore;

// The server without a window: listens at once with the name, message of
// the day and port given on the command line, and stops on SIGINT/SIGTERM.
class HeadlessServer : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QString name;
        QString messageOfTheDay;
        quint16 port = 0;
    };

    // Parses the arguments after "--headless". On error returns false and
    // fills error with a line for the user.
    static bool parseArguments(const QStringList &arguments, Options &options, QString &error);
    static QString usage();

    explicit HeadlessServer(const Options &options, QObject *parent = nullptr);
    ~HeadlessServer() override;

    // Starts listening; prints one line. Returns the process exit status to
    // use when it fails (0 when listening).
    int start();

    ServerCore *core() const { return m_core; }

private:
    void installSignalHandlers();

    ServerCore *m_core;
    QSocketNotifier *m_signalNotifier = nullptr;
};
