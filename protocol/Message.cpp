/*
 * Builds and splits chat messages. parse() cuts a message at its first blank into command and
 * payload, and splitFirst() cuts a payload at the first separator. Every builder joins its command
 * word and payload with one blank through compose().
 */
#include "Message.h"

namespace Wire {

Message parse(const QString &data)
{
    const int blank = data.indexOf(QLatin1Char(' '));
    // Example: "Hello" gives a null command and the payload "Hello".
    if (blank < 0)
        return {QString(), data};
    // Only the first blank splits, so the payload keeps later blanks. Example: "Message a: b c"
    // gives the command "Message" and the payload "a: b c".
    return {data.left(blank), data.mid(blank + 1)};
}

Split splitFirst(const QString &payload, QChar separator)
{
    const int at = payload.indexOf(separator);
    if (at < 0)
        return {payload, QString(), false};
    // found tells a missing separator apart from one that ends the text. In both cases the tail is
    // empty.
    return {payload.left(at), payload.mid(at + 1), true};
}

QString compose(const QString &command, const QString &payload)
{
    return command + QLatin1Char(' ') + payload;
}

QString joinMessage(const QString &name) { return compose(Join, name); }
QString chatMessage(const QString &sender, const QString &text)
{
    return compose(MessageCmd, sender + QLatin1Char(':') + text);
}
// The payload is "target:sender|text". Splitting at the first ':' and then at the first '|'
// recovers the parts, and the text itself may still hold either character.
QString privateToServer(const QString &target, const QString &sender, const QString &text)
{
    return compose(PMMessage, target + QLatin1Char(':') + sender + QLatin1Char('|') + text);
}
QString leaveMessage(const QString &name) { return compose(Leave, name); }
QString promptMessage(const QString &line) { return compose(Prompt, line); }

QString userListMessage(const QString &name) { return compose(UserList, name); }
QString welcomeMessage(const QString &serverName) { return compose(Welcome, serverName); }
QString msgdayMessage(const QString &messageOfTheDay) { return compose(Msgday, messageOfTheDay); }
QString joinedMessage(const QString &name) { return compose(Joined, name); }
QString errUsernameMessage(const QString &name) { return compose(ErrUsername, name); }
QString privateToClient(const QString &sender, const QString &text)
{
    // Toward a client the target is left out, so the payload is just "sender|text".
    return compose(PMMessage, sender + QLatin1Char('|') + text);
}
QString pmErrorMessage(const QString &target) { return compose(PMError, target); }
QString leftMessage(const QString &name) { return compose(Left, name); }
QString kickedMessage(const QString &name) { return compose(Kicked, name); }
QString ukickedMessage(const QString &kicker) { return compose(UKicked, kicker); }

} // namespace Wire
