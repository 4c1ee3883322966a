#pragma once

#include <QString>

// The message grammar: a command word, one blank, a payload. No framing of
// its own: the socket layer decides where one message ends (see Framing.h).
namespace Wire {

struct Message {
    QString command; // text before the first blank; empty when there is no blank
    QString payload; // text after the first blank
};

// Splits at the first blank. Without a blank the command stays empty and the
// whole text is the payload (no command word matches it).
Message parse(const QString &data);

struct Split {
    QString head;     // text before the first separator (the whole text when there is none)
    QString tail;     // text after the first separator
    bool found = false;
};

// Splits a payload at the first occurrence of separator (':' or '|').
Split splitFirst(const QString &payload, QChar separator);

// Command words, compared exactly.
inline const QString Join = QStringLiteral("Join");
inline const QString MessageCmd = QStringLiteral("Message");
inline const QString PMMessage = QStringLiteral("PMMessage");
inline const QString Leave = QStringLiteral("Leave");
inline const QString Prompt = QStringLiteral("Prompt");
inline const QString UserList = QStringLiteral("UserList");
inline const QString Welcome = QStringLiteral("Welcome");
inline const QString Msgday = QStringLiteral("Msgday");
inline const QString Joined = QStringLiteral("Joined");
inline const QString ErrUsername = QStringLiteral("ErrUsername");
inline const QString PMError = QStringLiteral("PMError");
inline const QString Left = QStringLiteral("Left");
inline const QString Kicked = QStringLiteral("Kicked");
inline const QString UKicked = QStringLiteral("UKicked");
inline const QString Caps = QStringLiteral("Caps");

// The framing request and answer (without the NUL that follows them).
inline const QString CapsFraming = QStringLiteral("Caps framing");

// Builders, client to server.
QString joinMessage(const QString &name);
QString chatMessage(const QString &sender, const QString &text);
QString privateToServer(const QString &target, const QString &sender, const QString &text);
QString leaveMessage(const QString &name);
QString promptMessage(const QString &line);

// Builders, server to client.
QString userListMessage(const QString &name);
QString welcomeMessage(const QString &serverName);
QString msgdayMessage(const QString &messageOfTheDay);
QString joinedMessage(const QString &name);
QString errUsernameMessage(const QString &name);
QString privateToClient(const QString &sender, const QString &text);
QString pmErrorMessage(const QString &target);
QString leftMessage(const QString &name);
QString kickedMessage(const QString &name);
QString ukickedMessage(const QString &kicker);

// Any command word and payload.
QString compose(const QString &command, const QString &payload);

} // namespace Wire
