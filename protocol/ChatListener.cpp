/*
 * Listens for chat connections and hands each one on as a raw descriptor instead of a socket
 * object. The nested Server overrides incomingConnection to emit connectionRequest with the
 * descriptor. The receiver either takes the descriptor with a ChatSocket or closes it through
 * refuse. The port must be set before listen, and an accept error is retried after a delay.
 */
#include "ChatListener.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>

#include "Limits.h"

class ChatListener::Server : public QTcpServer
{
public:
    explicit Server(ChatListener *owner)
        : QTcpServer(owner)
        , m_owner(owner)
    {
    }

protected:
    // No QTcpSocket is created here, so the descriptor stays open until a ChatSocket takes it or
    // refuse closes it.
    void incomingConnection(qintptr descriptor) override
    {
        emit m_owner->connectionRequest(descriptor);
    }

private:
    ChatListener *m_owner;
};

ChatListener::ChatListener(QObject *parent)
    : QObject(parent)
    , m_server(new Server(this))
{
    m_server->setListenBacklogSize(Limits::ListenBacklog);
    // Out of descriptors: the server pauses accepting. Try again shortly.
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        // Accepting resumes after the delay only if the server still listens, so a close in the
        // meantime is not undone.
        QTimer::singleShot(Limits::AcceptRetryMs, this, [this] {
            if (m_server->isListening())
                m_server->resumeAccepting();
        });
    });
}

ChatListener::~ChatListener() = default;

void ChatListener::setLocalPort(quint16 port)
{
    m_port = port;
}

quint16 ChatListener::localPort() const
{
    // With port 0 set, the kernel picks the port while listening, and that bound port is reported.
    return m_server->isListening() ? m_server->serverPort() : m_port;
}

bool ChatListener::listen()
{
    // Closing first lets listen be called again, for example after a port change.
    m_server->close();
    return m_server->listen(QHostAddress::Any, m_port);
}

void ChatListener::close()
{
    m_server->close();
}

bool ChatListener::isListening() const
{
    return m_server->isListening();
}

QString ChatListener::errorString() const
{
    return m_server->errorString();
}

// The descriptor belongs to no socket object, so it is closed directly.
void ChatListener::refuse(qintptr requestId)
{
    ::close(int(requestId));
}

QString ChatListener::localIpAddress()
{
    const auto addresses = QNetworkInterface::allAddresses();
    // Returns the first non-loopback IPv4 address in the order QNetworkInterface lists them.
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}
