/*
 * Maps each SoundEntry to its list caption, its key under [Sounds] in the settings file and its
 * fallback WAV path under the program folder.
 */
#include "SoundTable.h"

#include "Settings.h"

QString SoundEntryCaption(SoundEntry entry)
{
    switch (entry) {
    case SoundEntry::Message: return QStringLiteral("Message");
    case SoundEntry::PrivateMessage: return QStringLiteral("Private message");
    case SoundEntry::SystemMessage: return QStringLiteral("System message");
    case SoundEntry::UserJoin: return QStringLiteral("User join");
    case SoundEntry::UserLeft: return QStringLiteral("User left");
    }
    // Reached only for a value outside the five cases, such as SoundEntry(0), which yields an
    // empty caption; SoundEntryKey does the same.
    return QString();
}

QString SoundEntryKey(SoundEntry entry)
{
    switch (entry) {
    case SoundEntry::Message: return QStringLiteral("Message");
    case SoundEntry::PrivateMessage: return QStringLiteral("PM_message");
    case SoundEntry::SystemMessage: return QStringLiteral("System");
    case SoundEntry::UserJoin: return QStringLiteral("Login");
    case SoundEntry::UserLeft: return QStringLiteral("Logout");
    }
    return QString();
}

QString DefaultSoundPath(SoundEntry entry)
{
    switch (entry) {
    case SoundEntry::PrivateMessage:
        return ProgramFolder() + QStringLiteral("/sound/pmprivate.wav");
    case SoundEntry::SystemMessage:
        return ProgramFolder() + QStringLiteral("/sound/system.wav");
    case SoundEntry::Message:
    case SoundEntry::UserJoin:
    case SoundEntry::UserLeft:
        break;
    }
    // Message, UserJoin, UserLeft and any value outside the cases all share message.wav;
    // ProgramFolder() is read anew at each call.
    return ProgramFolder() + QStringLiteral("/sound/message.wav");
}
