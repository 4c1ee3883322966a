#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The client's live settings: the notification choices, the event sound files,
// the skin and the sign-on values that the options window edits. There is one
// process-wide instance (current()), made from Options.ini on its first read.
// The options window changes it in place, so every reader sees a change at
// once; Apply writes it back to the file, and discard() (the window's Cancel or
// close box) drops it, so that the next read loads it from the file again.
// Readers ask current() each time and keep no pointer.
class LiveOptions : public QObject
{
    Q_OBJECT
public:
    // The five sound rows, in list order.
    enum SoundRow {
        MessageSound = 1,
        PrivateMessageSound = 2,
        SystemSound = 3,
        JoinSound = 4,
        LeftSound = 5,
    };
    static constexpr int SoundRowCount = 5;

    // How a join or leave is announced: option UMBalloon or UMWindows, or
    // neither when the stored choice matches none.
    enum class JoinLeaveChoice { None, Balloon, Window };
    // Where the message of the day goes: modMain, modWindows, modBalloon, or none.
    enum class MotdChoice { None, Main, Window, Balloon };

    // The settings file as the options see it; tests put a recorder between.
    struct ProfileAccess
    {
        std::function<QString(const QString &section, const QString &key)> read;
        std::function<void(const QString &section, const QString &key, const QString &value)> write;
        // ReadProfileValue/WriteProfileValue on Options.ini in the program folder.
        static ProfileAccess settingsFile();
    };

    // "Blue Skin", "Black Skin", "Rad Skin", "Yellow Skin", "Green Skin".
    static const QStringList &skinNames();
    static QString soundRowText(int row); // "Message", "Private message", ...
    static QString soundRowKey(int row);  // "Message", "PM_message", ...
    static QString defaultSoundPath(int row); // under the program folder's "sound"

    // The process-wide instance, created from the file on the first call.
    static LiveOptions *current();
    static bool exists();
    // Drops the instance without writing; the next current() reads the file.
    static void discard();
    // Where the address shown as the own IP comes from (the connection's
    // local address); read when an instance is created. Empty when not set.
    static void setLocalAddressSource(std::function<QString()> source);

    // Loads every value through access, in the file's documented order.
    explicit LiveOptions(ProfileAccess access = ProfileAccess::settingsFile(),
                         QObject *parent = nullptr);
    ~LiveOptions() override;

    // Sound rows 1 to 5; other rows read as empty and ignore writes.
    QString soundPath(int row) const;
    void setSoundPath(int row, const QString &path);

    QString userName() const { return m_user; }           // txtNickname
    void setUserName(const QString &v) { m_user = v; }
    QString serverAddress() const { return m_server; }    // txtServer
    void setServerAddress(const QString &v) { m_server = v; }
    QString localAddress() const { return m_localAddress; } // txtIp
    int autoConnect() const { return m_autoConnect; }     // ChkAU: 0 or 1
    void setAutoConnect(int v) { m_autoConnect = v == 1 ? 1 : 0; }

    int mainChatNotice() const { return m_mainChatNotice; } // ChkMain ("Umain"): 0 or 1
    void setMainChatNotice(int v) { m_mainChatNotice = v == 1 ? 1 : 0; }
    JoinLeaveChoice joinLeaveChoice() const { return m_joinLeave; }
    void setJoinLeaveChoice(JoinLeaveChoice v) { m_joinLeave = v; }
    MotdChoice motdChoice() const { return m_motd; }
    void setMotdChoice(MotdChoice v) { m_motd = v; }

    QString skin() const { return m_skin; } // styleIzbor, as typed or stored
    void setSkin(const QString &v) { m_skin = v; }

    // The sound and correction choices that Apply stores and turns into the
    // SoundsOn and CorrectionOn flags; at creation they follow those flags.
    bool soundChoice() const { return m_soundChoice; }
    void setSoundChoice(bool on) { m_soundChoice = on; }
    bool correctionChoice() const { return m_correctionChoice; }
    void setCorrectionChoice(bool on) { m_correctionChoice = on; }

    // Writes every value back, in order: the five sound paths, the correction
    // flag, the sound flag, user, server and auto-connect, the main-chat
    // notice, the join/leave choice and the message-of-the-day choice (each
    // only when one is selected), then the skin. Sets SoundsOn and
    // CorrectionOn. Just before the skin is written, skinNotice is called
    // when the skin is one of the five names and differs from the stored one.
    void Apply(const std::function<void()> &skinNotice = {});

    // The number a check value holds ("AC", "Umain"): 1 for "1", else 0.
    static int checkValue(const QString &stored);
    static JoinLeaveChoice joinLeaveFromStored(const QString &stored);
    static MotdChoice motdFromStored(const QString &stored);

private:
    ProfileAccess m_access;
    QList<QString> m_soundPaths; // rows 1 to 5 at 0 to 4
    QString m_user;
    QString m_server;
    QString m_localAddress;
    int m_autoConnect = 0;
    int m_mainChatNotice = 0;
    JoinLeaveChoice m_joinLeave = JoinLeaveChoice::Balloon;
    MotdChoice m_motd = MotdChoice::Main;
    QString m_skin;
    bool m_soundChoice = false;
    bool m_correctionChoice = false;
};
