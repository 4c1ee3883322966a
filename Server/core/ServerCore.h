#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "Limits.h"

class ChatListener;
class ChatSocket;
class QTimer;

// The relay: the listener, the growing array of connection slots, the user
// registry and the operator commands. It holds no widget; the server window
// and the headless mode both show its state through the signals below.
class ServerCore : public QObject
{
    Q_OBJECT
public:
    using SlotIndex = qint16;

    enum class StartResult { Started, AlreadyListening, NameMissing, ListenFailed };

    explicit ServerCore(quint16 port = Limits::ChatPort, QObject *parent = nullptr);
    ~ServerCore() override;

    // The two texts the operator types: read when a joiner is welcomed.
    void setServerName(const QString &name);
    QString serverName() const { return m_serverName; }
    void setMessageOfTheDay(const QString &text);
    QString messageOfTheDay() const { return m_messageOfTheDay; }

    // Where the operator password comes from; read when a login arrives.
    // An empty password entitles nobody.
    void setOperatorPasswordSource(std::function<QString()> source);
    void setOperatorPassword(const QString &password);

    // The highest slot index handed out (at most Limits::MaxSlotIndex); a
    // connection request beyond it is refused.
    void setSlotLimit(int highestIndex);

    // Start and stop listening (the start/stop button).
    StartResult start();
    void stop();
    bool isListening() const;

    QString statusText() const { return m_status; }
    QString ipPortText() const;
    QString countText() const { return QString::number(m_userCount); }
    QString versionText() const;
    QString startTime() const { return m_startTime; }
    quint16 listeningPort() const;

    const QStringList &userList() const { return m_userList; }
    const QStringList &unkickableList() const { return m_unkickable; }
    int userCount() const { return m_userCount; }
    const QVector<QString> &slotNames() const { return SlotNames; }
    // Highest slot index in use; 0 while no connection was ever accepted.
    int highestSlotIndex() const { return int(wskServer.size()) - 1; }
    int slotState(SlotIndex slot) const;
    bool isEntitled(SlotIndex slot) const;

    // Handles one message from a slot.
    void DataParsing(const QString &data, SlotIndex i);

    bool CheckUsername(const QString &name) const;
    bool CheckUnKick(const QString &name) const;
    SlotIndex UIndex(const QString &name) const;

    // Operator commands.
    void Prompt(const QString &payload, SlotIndex s);
    void KickUser(const QString &name, const QString &kicker, bool fromServerWindow);
    QString GetIP(const QString &name) const;

    QString serverInfoText() const;
    static QString helpText();
    // One line per joined slot: name + "(" + index + ")" + CR LF.
    QString usersIndexText() const;

    static const QString StatusClosed;
    static const QString StatusListening;
    static const QString ServerSender;

signals:
    void userListChanged(const QStringList &users);
    void userCountChanged(int count);
    void statusChanged(const QString &status);
    void runningChanged(bool listening);
    // The hidden list of names that a kick asked for by a client cannot remove.
    void unkickableListChanged(const QStringList &names);
    // A listen failed; the message names the port and the reason.
    void listenFailed(const QString &message);

private:
    struct SlotState {
        bool entitled = false;
        int failedLogins = 0;
    };

    void onConnectionRequest(qintptr requestId);
    void onSlotClosed(SlotIndex i);
    SlotIndex createSlot();
    void sendTo(SlotIndex k, const QByteArray &encoded);
    void sendTo(SlotIndex k, const QString &message);
    void sendToOthers(SlotIndex except, const QString &message);
    void sendToAll(const QString &message);
    void replyAsServer(SlotIndex k, const QString &text);
    void handleJoin(const QString &name, SlotIndex i);
    void releaseName(SlotIndex i);
    void forgetName(SlotIndex i);
    void handlePrivate(const QString &payload, SlotIndex i);
    bool handleLogin(const QString &payload, SlotIndex s);
    void setUserCount(int count);
    void setStatus(const QString &status);

    // Element 0 stands for the listener (held in m_listener); 1 and up serve.
    QVector<ChatSocket *> wskServer;
    QVector<QString> SlotNames;
    QVector<SlotState> m_slotStates;
    ChatListener *m_listener;
    QStringList m_userList;
    QStringList m_unkickable;
    int m_userCount = 0;
    QString m_status;
    QString m_serverName;
    QString m_messageOfTheDay;
    QString m_startTime;
    std::function<QString()> m_passwordSource;
    int m_slotLimit = Limits::MaxSlotIndex;
    QTimer *m_trimTimer;
    static constexpr int TrimDelayMs = 200;
};
