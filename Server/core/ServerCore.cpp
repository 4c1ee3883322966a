/*
 * Relays chat between client connections and keeps the user registry and the operator commands.
 * Each connection lives in a slot whose index addresses the parallel vectors wskServer, SlotNames
 * and m_slotStates; element 0 is a placeholder, so real slots start at 1. Slots are never removed:
 * a new connection reuses the lowest closed slot, and only when none is free is a new one created,
 * up to m_slotLimit. Every arriving message goes through DataParsing, which dispatches by command
 * to relaying, private messages, joins, leaves or Prompt. Joining registers a name; releaseName
 * and forgetName remove it and keep m_userList and m_userCount in step.
 */
#include "ServerCore.h"

#include <QCryptographicHash>
#include <QTimer>

#include <malloc.h>

#include "ChatListener.h"
#include "ChatSocket.h"
#include "Framing.h"
#include "Message.h"
#include "TimeOfDay.h"

const QString ServerCore::StatusClosed = QStringLiteral("Closed...");
const QString ServerCore::StatusListening = QStringLiteral("Waiting for Connections...");
const QString ServerCore::ServerSender = QStringLiteral("Server");

namespace {

const QString LoginCommand = QStringLiteral("Login");
const QString LoggedInReply = QStringLiteral("You are logged in as operator");
const QString WrongPasswordReply = QStringLiteral("Wrong operator password");
// After three wrong tries even the right password is refused: failures 0, 1 and 2 allow a check,
// the third sets the count to 3, and 3 < 3 then fails until the slot state is reset.
constexpr int MaxFailedLogins = 3;

// Compares two secrets in a time that does not depend on where they differ.
bool sameSecret(const QString &given, const QString &expected)
{
    // Hashing gives both sides 32-byte digests, so the loop always runs the same length whatever
    // the inputs; the OR of the XORs stays 0 only when every byte matches.
    const QByteArray a = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Sha256);
    unsigned char diff = 0;
    for (int k = 0; k < a.size(); ++k)
        diff |= static_cast<unsigned char>(a[k] ^ b[k]);
    return diff == 0;
}

} // namespace

ServerCore::ServerCore(quint16 port, QObject *parent)
    : QObject(parent)
    , m_listener(new ChatListener(this))
    , m_status(StatusClosed)
    , m_startTime(timeOfDayText())
{
    // The placeholder makes the first real slot index 1; SlotNames gets entries only when
    // createSlot resizes it.
    wskServer.append(nullptr);
    m_slotStates.append(SlotState());
    m_listener->setLocalPort(port);
    connect(m_listener, &ChatListener::connectionRequest, this, &ServerCore::onConnectionRequest);

    // A wave of joins leaves many short-lived output buffers behind; once it
    // is over, the freed memory goes back to the system.
    m_trimTimer = new QTimer(this);
    m_trimTimer->setSingleShot(true);
    m_trimTimer->setInterval(TrimDelayMs);
    // Each join restarts this single-shot timer, so malloc_trim runs once, TrimDelayMs after the
    // last join of a burst.
    connect(m_trimTimer, &QTimer::timeout, this, [] { malloc_trim(0); });
}

ServerCore::~ServerCore() = default;

void ServerCore::setServerName(const QString &name)
{
    m_serverName = name;
}

void ServerCore::setMessageOfTheDay(const QString &text)
{
    m_messageOfTheDay = text;
}

void ServerCore::setOperatorPasswordSource(std::function<QString()> source)
{
    m_passwordSource = std::move(source);
}

void ServerCore::setOperatorPassword(const QString &password)
{
    // The lambda holds its own copy of the password and returns it at every login.
    m_passwordSource = [password] { return password; };
}

void ServerCore::setSlotLimit(int highestIndex)
{
    // Clamps, so 0 becomes 1 and anything above Limits::MaxSlotIndex becomes that maximum; slots
    // that already exist above the new limit stay.
    m_slotLimit = qBound(1, highestIndex, Limits::MaxSlotIndex);
}

// ---- start and stop -------------------------------------------------------

ServerCore::StartResult ServerCore::start()
{
    // The checks run in this order, so a running server reports AlreadyListening even if its name
    // is empty.
    if (isListening())
        return StartResult::AlreadyListening;
    if (m_serverName.isEmpty())
        return StartResult::NameMissing;
    if (!m_listener->listen()) {
        const QString message = QStringLiteral("Could not listen on port %1: %2")
                                    .arg(m_listener->localPort())
                                    .arg(m_listener->errorString());
        // The same text becomes the status and is carried by listenFailed.
        setStatus(message);
        emit listenFailed(message);
        return StartResult::ListenFailed;
    }
    setStatus(StatusListening);
    emit runningChanged(true);
    return StartResult::Started;
}

void ServerCore::stop()
{
    m_listener->close();
    // Sockets are aborted but kept, so their slots can be reused after the next start; names are
    // cleared without sending any leave message.
    for (int k = 1; k < wskServer.size(); ++k) {
        wskServer[k]->abort();
        SlotNames[k].clear();
        m_slotStates[k] = SlotState();
    }
    setStatus(StatusClosed);
    m_userList.clear();
    emit userListChanged(m_userList);
    setUserCount(0);
    emit runningChanged(false);
}

bool ServerCore::isListening() const
{
    return m_listener->isListening();
}

quint16 ServerCore::listeningPort() const
{
    return m_listener->localPort();
}

QString ServerCore::ipPortText() const
{
    return ChatListener::localIpAddress() + QLatin1Char(':') + QString::number(m_listener->localPort());
}

QString ServerCore::versionText() const
{
    return QStringLiteral("Version: ") + QStringLiteral(TALVORA_VERSION);
}

void ServerCore::setStatus(const QString &status)
{
    // An unchanged status emits nothing.
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

void ServerCore::setUserCount(int count)
{
    // Clamped, so a decrement below zero leaves 0.
    m_userCount = qMax(0, count);
    emit userCountChanged(m_userCount);
}

// ---- slots ----------------------------------------------------------------

int ServerCore::slotState(SlotIndex slot) const
{
    // Index 0 and out-of-range indexes report Closed.
    if (slot < 1 || slot >= wskServer.size())
        return ChatSocket::Closed;
    return wskServer[slot]->state();
}

bool ServerCore::isEntitled(SlotIndex slot) const
{
    return slot >= 1 && slot < m_slotStates.size() && m_slotStates[slot].entitled;
}

ServerCore::SlotIndex ServerCore::createSlot()
{
    // The new slot's index equals the current size; the handlers capture that index, so arriving
    // data is routed to DataParsing with it.
    const int index = int(wskServer.size());
    auto *socket = new ChatSocket(this);
    const auto slot = SlotIndex(index);
    connect(socket, &ChatSocket::dataArrival, this,
            [this, slot](const QString &message) { DataParsing(message, slot); });
    connect(socket, &ChatSocket::peerClosed, this, [this, slot] { onSlotClosed(slot); });
    wskServer.append(socket);
    m_slotStates.append(SlotState());
    // Grows SlotNames to the same length as wskServer.
    SlotNames.resize(index + 1);
    return slot;
}

void ServerCore::onConnectionRequest(qintptr requestId)
{
    SlotIndex chosen = 0;
    // First fit: with slots 1 to 3 and slot 2 closed, slot 2 is reused.
    for (int k = 1; k < wskServer.size(); ++k) {
        if (wskServer[k]->state() == ChatSocket::Closed) {
            chosen = SlotIndex(k);
            break;
        }
    }
    if (chosen == 0) {
        if (highestSlotIndex() >= m_slotLimit) {
            // Every slot index is taken: the request is refused.
            ChatListener::refuse(requestId);
            return;
        }
        chosen = createSlot();
    }
    // A reused slot must not keep the login state or name of its previous connection.
    m_slotStates[chosen] = SlotState();
    SlotNames[chosen].clear();
    if (!wskServer[chosen]->accept(requestId))
        ChatListener::refuse(requestId);
}

// A connection that ended without Leave: its user leaves as with Leave.
void ServerCore::onSlotClosed(SlotIndex i)
{
    if (i < 1 || i >= wskServer.size())
        return;
    // Only a slot that had joined has a name to announce and forget.
    if (!SlotNames[i].isEmpty())
        releaseName(i);
    m_slotStates[i] = SlotState();
    // Aborting puts the socket back in the Closed state, which is what onConnectionRequest looks
    // for when reusing a slot.
    wskServer[i]->abort();
}

void ServerCore::sendTo(SlotIndex k, const QByteArray &encoded)
{
    // Index 0, the placeholder, and out-of-range indexes are ignored.
    if (k < 1 || k >= wskServer.size())
        return;
    wskServer[k]->sendEncoded(encoded);
}

void ServerCore::sendTo(SlotIndex k, const QString &message)
{
    sendTo(k, Framing::encode(message));
}

void ServerCore::sendToOthers(SlotIndex except, const QString &message)
{
    // Encoded once; every recipient gets the same bytes.
    const QByteArray encoded = Framing::encode(message);
    const int highest = highestSlotIndex();
    // Goes over every slot up to the highest, joined or not, skipping only except.
    for (int k = 1; k <= highest; ++k) {
        if (k != except)
            sendTo(SlotIndex(k), encoded);
    }
}

void ServerCore::sendToAll(const QString &message)
{
    // Index 0 never matches a real slot, so every slot receives the message.
    sendToOthers(0, message);
}

void ServerCore::replyAsServer(SlotIndex k, const QString &text)
{
    sendTo(k, Wire::privateToClient(ServerSender, text));
}

// ---- registry -------------------------------------------------------------

bool ServerCore::CheckUsername(const QString &name) const
{
    // True means the name cannot be used: it is empty or already registered.
    return name.isEmpty() || m_userList.contains(name);
}

bool ServerCore::CheckUnKick(const QString &name) const
{
    // An empty name also counts as unkickable.
    return name.isEmpty() || m_unkickable.contains(name);
}

// Returns the lowest slot holding the name, or 0 when the name is empty or not found.
ServerCore::SlotIndex ServerCore::UIndex(const QString &name) const
{
    if (name.isEmpty())
        return 0;
    for (int k = 1; k < SlotNames.size(); ++k) {
        if (SlotNames[k] == name)
            return SlotIndex(k);
    }
    return 0;
}

// The name held by slot i leaves: the others are told, the lists and the
// count forget it. The connection itself is left as it is.
void ServerCore::releaseName(SlotIndex i)
{
    // The others are told first because the message needs the name that forgetName clears.
    sendToOthers(i, Wire::leftMessage(SlotNames[i]));
    forgetName(i);
}

// The registry forgets the name held by slot i (after a leave or a kick).
void ServerCore::forgetName(SlotIndex i)
{
    const QString name = SlotNames[i];
    m_userList.removeAll(name);
    emit userListChanged(m_userList);
    // removeAll drops every copy, since MakemeUnKickable can append the same name more than once;
    // the signal fires only if something was removed.
    if (CheckUnKick(name) && m_unkickable.removeAll(name) > 0)
        emit unkickableListChanged(m_unkickable);
    SlotNames[i].clear();
    setUserCount(m_userCount - 1);
}

// ---- DataParsing ----------------------------------------------------------

void ServerCore::DataParsing(const QString &data, SlotIndex i)
{
    if (i < 1 || i >= wskServer.size())
        return;
    const Wire::Message message = Wire::parse(data);
    const QString &command = message.command;
    const QString &payload = message.payload;
    // A reference into SlotNames; empty means this slot has not joined.
    const QString &own = SlotNames[i];

    if (command == Wire::MessageCmd) {
        // The payload must start with the sender's own name and a colon: from "ann", "ann:hi" is
        // relayed and "bob:hi" is dropped.
        if (own.isEmpty() || !payload.startsWith(own + QLatin1Char(':')))
            return;
        // Sent to every slot, the sender included.
        sendToAll(Wire::compose(Wire::MessageCmd, payload));
    } else if (command == Wire::PMMessage) {
        handlePrivate(payload, i);
    } else if (command == Wire::Join) {
        handleJoin(payload, i);
    } else if (command == Wire::Leave) {
        // A Leave is honoured only when it names the sender's own name; the name is released, the
        // state reset and the socket closed, in that order.
        if (own.isEmpty() || payload != own)
            return;
        releaseName(i);
        m_slotStates[i] = SlotState();
        wskServer[i]->close();
    } else if (command == Wire::Prompt) {
        Prompt(payload, i);
    }
}

void ServerCore::handlePrivate(const QString &payload, SlotIndex i)
{
    const QString &own = SlotNames[i];
    // The payload is "target:tail", and tail must start with the sender's name and "|"; from
    // "ann", "bob:ann|hi" forwards "ann|hi" to bob and echoes it back to ann.
    const Wire::Split split = Wire::splitFirst(payload, QLatin1Char(':'));
    if (own.isEmpty() || !split.found || !split.tail.startsWith(own + QLatin1Char('|')))
        return;
    const QString &target = split.head;
    const QByteArray forwarded = Framing::encode(Wire::compose(Wire::PMMessage, split.tail));
    bool delivered = false;
    if (!target.isEmpty()) {
        const int highest = highestSlotIndex();
        // The sender gets one echo for each slot holding the target name.
        for (int k = 1; k <= highest; ++k) {
            if (SlotNames[k] == target) {
                delivered = true;
                sendTo(SlotIndex(k), forwarded);
                sendTo(i, forwarded);
            }
        }
    }
    // An empty or unknown target earns the sender an error naming it.
    if (!delivered)
        sendTo(i, Wire::pmErrorMessage(target));
}

void ServerCore::handleJoin(const QString &name, SlotIndex i)
{
    if (CheckUsername(name)) {
        sendTo(i, Wire::errUsernameMessage(name));
        return;
    }
    // A connection holds one name: a new one replaces the one it held.
    if (!SlotNames[i].isEmpty())
        releaseName(i);

    // Restarts the trim timer so memory is trimmed only after the joins stop.
    m_trimTimer->start();
    setUserCount(m_userCount + 1);
    m_userList.append(name);
    emit userListChanged(m_userList);
    SlotNames[i] = name;

    // The welcome batch holds one user-list line per registered name, the new one included, then
    // the server name, then the message of the day, and is sent before the others hear of the
    // join.
    QList<QByteArray> welcome;
    welcome.reserve(m_userList.size() + 2);
    for (const QString &entry : qAsConst(m_userList)) {
        if (!entry.isEmpty())
            welcome.append(Framing::encode(Wire::userListMessage(entry)));
    }
    welcome.append(Framing::encode(Wire::welcomeMessage(m_serverName)));
    welcome.append(Framing::encode(Wire::msgdayMessage(m_messageOfTheDay)));
    wskServer[i]->sendEncoded(welcome);
    sendToOthers(i, Wire::joinedMessage(name));
}

// ---- operator commands ----------------------------------------------------

bool ServerCore::handleLogin(const QString &payload, SlotIndex s)
{
    // Returns true when the payload is a login attempt, so Prompt stops there; false lets other
    // commands through.
    const Wire::Split split = Wire::splitFirst(payload, QLatin1Char(':'));
    if (!split.found || split.head != LoginCommand)
        return false;
    // A login from a slot that has not joined is consumed without counting as a try.
    if (SlotNames[s].isEmpty())
        return true; // not joined: ignored
    SlotState &state = m_slotStates[s];
    // The password is fetched at every login, so a changed source applies at once; an empty one
    // makes every attempt wrong.
    const QString expected = m_passwordSource ? m_passwordSource() : QString();
    if (state.failedLogins < MaxFailedLogins && !expected.isEmpty()
        && sameSecret(split.tail, expected)) {
        state.entitled = true;
        state.failedLogins = 0;
        replyAsServer(s, LoggedInReply);
    } else {
        // The counter stops at MaxFailedLogins.
        if (state.failedLogins < MaxFailedLogins)
            ++state.failedLogins;
        replyAsServer(s, WrongPasswordReply);
    }
    return true;
}

void ServerCore::Prompt(const QString &payload, SlotIndex s)
{
    if (s < 1 || s >= wskServer.size())
        return;
    // Login is handled first so it works before the slot is entitled.
    if (handleLogin(payload, s))
        return;
    // Other commands need both a successful login and a joined name.
    if (!m_slotStates[s].entitled || SlotNames[s].isEmpty())
        return;
    const Wire::Split split = Wire::splitFirst(payload, QLatin1Char(':'));
    if (!split.found)
        return;
    const QString &command = split.head;
    const QString &argument = split.tail;

    if (command == QLatin1String("KickUser")) {
        // The caller's own name is the kicker, and false means unkickable names stay protected.
        KickUser(argument, SlotNames[s], false);
    } else if (command == QLatin1String("ServerInfo")) {
        replyAsServer(s, serverInfoText());
    } else if (command == QLatin1String("GetIP")) {
        replyAsServer(s, GetIP(argument));
    } else if (command == QLatin1String("MakemeUnKickable")) {
        // Appends the argument as given, which may be any name, including one already listed.
        m_unkickable.append(argument);
        emit unkickableListChanged(m_unkickable);
        replyAsServer(s, QStringLiteral("You are unkickable"));
    } else if (command == QLatin1String("Help")) {
        replyAsServer(s, helpText());
    }
}

void ServerCore::KickUser(const QString &name, const QString &kicker, bool fromServerWindow)
{
    // When a client asks to kick an unkickable or empty name, the first pass replies to the kicker
    // and returns before any slot is touched; if the kicker is not found, UIndex gives 0 and the
    // reply is dropped.
    const int highest = int(SlotNames.size()) - 1;
    for (int i = 0; i <= highest; ++i) {
        if (CheckUnKick(name) && !fromServerWindow) {
            replyAsServer(UIndex(kicker),
                          QStringLiteral("User ") + name + QStringLiteral("is unkickable"));
            return;
        }
        if (name.isEmpty() || SlotNames[i] != name)
            continue;
        const auto slot = SlotIndex(i);
        // The kicked client is told before its socket is closed and its state reset.
        sendTo(slot, Wire::ukickedMessage(kicker));
        m_slotStates[slot] = SlotState();
        wskServer[slot]->close();
        // Unlike releaseName, forgetName sends no leave message, so the kicked notice is the only
        // one the others receive.
        sendToOthers(slot, Wire::kickedMessage(name));
        forgetName(slot);
    }
}

QString ServerCore::GetIP(const QString &name) const
{
    // If several slots match, the last one's address wins; no match or an empty address gives
    // "None".
    QString result;
    if (!name.isEmpty()) {
        for (int k = 1; k < SlotNames.size(); ++k) {
            if (SlotNames[k] == name)
                result = wskServer[k]->remoteAddress();
        }
    }
    return result.isEmpty() ? QStringLiteral("None") : result;
}

QString ServerCore::serverInfoText() const
{
    // The four lines are joined with CR LF.
    return QStringLiteral("Server IP/Port: ") + ipPortText() + QStringLiteral("\r\n")
           + QStringLiteral("User Count: ") + countText() + QStringLiteral("\r\n")
           + QStringLiteral("Server Vesion: ") + versionText() + QStringLiteral("\r\n")
           + QStringLiteral("Server Start Time: ") + m_startTime;
}

QString ServerCore::helpText()
{
    return QStringLiteral("KickUser:Username\r\nServerInfo:username\r\nGetIP:username\r\nHelp:username");
}

QString ServerCore::usersIndexText() const
{
    QString text;
    for (int k = 0; k < SlotNames.size(); ++k) {
        if (!SlotNames[k].isEmpty())
            text += SlotNames[k] + QLatin1Char('(') + QString::number(k) + QStringLiteral(")\r\n");
    }
    return text;
}
