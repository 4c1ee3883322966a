#pragma once

#include <QObject>
#include <QString>

class QTcpServer;

// The listening socket: raises one connection request per incoming
// connection, to be accepted on a ChatSocket (or refused).
class ChatListener : public QObject
{
    Q_OBJECT
public:
    explicit ChatListener(QObject *parent = nullptr);
    ~ChatListener() override;

    void setLocalPort(quint16 port);
    // The port set, or the one bound while listening (when 0 was set).
    quint16 localPort() const;
    bool listen();
    void close();
    bool isListening() const;
    QString errorString() const;

    // Closes a connection request that nobody takes.
    static void refuse(qintptr requestId);

    // The machine's own address as dotted text (first non-loopback IPv4
    // address, else 127.0.0.1).
    static QString localIpAddress();

signals:
    void connectionRequest(qintptr requestId);

private:
    class Server;
    Server *m_server;
    quint16 m_port = 0;
};
