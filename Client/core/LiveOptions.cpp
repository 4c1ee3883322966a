/*
 * Holds the options window's editable settings in one shared LiveOptions object, loaded through a
 * ProfileAccess pair of read and write functions and written back by Apply. The static helpers map
 * sound rows 1 to 5 onto SoundTable entries and translate the stored "UMsg" and "mssg" text into
 * choice enums. current() creates the shared instance on demand, discard() deletes it, and a
 * local-address callback set beforehand is queried once per construction. Apply copies the sound
 * and correction choices into the SoundsOn and CorrectionOn globals that the constructor started
 * them from.
 */
#include "LiveOptions.h"

#include <QPointer>

#include "Settings.h"
#include "SoundTable.h"
#include "modMain.h"

namespace {

const QString SoundsSection = QStringLiteral("Sounds");

// Rows are 1-based like the SoundRow enum; 0, negatives and 6 or more are rejected, which keeps
// every row - 1 index into m_soundPaths within its five entries.
bool validRow(int row)
{
    return row >= 1 && row <= LiveOptions::SoundRowCount;
}

// A QPointer, so an instance deleted by any path reads as null and current() builds a fresh one
// rather than returning a dangling pointer.
QPointer<LiveOptions> &liveInstance()
{
    static QPointer<LiveOptions> instance;
    return instance;
}

std::function<QString()> &localAddressSource()
{
    static std::function<QString()> source;
    return source;
}

} // namespace

LiveOptions::ProfileAccess LiveOptions::ProfileAccess::settingsFile()
{
    ProfileAccess access;
    // SettingsPath() is evaluated inside each call, so a setProgramFolder change made after this
    // access was built still redirects reads and writes.
    access.read = [](const QString &section, const QString &key) {
        return ReadProfileValue(section, key, SettingsPath());
    };
    access.write = [](const QString &section, const QString &key, const QString &value) {
        WriteProfileValue(section, key, value, SettingsPath());
    };
    return access;
}

const QStringList &LiveOptions::skinNames()
{
    static const QStringList names{QStringLiteral("Blue Skin"), QStringLiteral("Black Skin"),
                                   QStringLiteral("Rad Skin"), QStringLiteral("Yellow Skin"),
                                   QStringLiteral("Green Skin")};
    return names;
}

QString LiveOptions::soundRowText(int row)
{
    // The cast to SoundEntry is made only after validRow, so rows map one-to-one onto the enum's
    // values 1 to 5.
    return validRow(row) ? SoundEntryCaption(SoundEntry(row)) : QString();
}

QString LiveOptions::soundRowKey(int row)
{
    return validRow(row) ? SoundEntryKey(SoundEntry(row)) : QString();
}

QString LiveOptions::defaultSoundPath(int row)
{
    return validRow(row) ? DefaultSoundPath(SoundEntry(row)) : QString();
}

LiveOptions *LiveOptions::current()
{
    QPointer<LiveOptions> &instance = liveInstance();
    // The instance is created without a parent, so only discard() or an explicit delete ends it.
    if (!instance)
        instance = new LiveOptions;
    return instance.data();
}

bool LiveOptions::exists()
{
    return !liveInstance().isNull();
}

void LiveOptions::discard()
{
    QPointer<LiveOptions> &instance = liveInstance();
    // Deleting a null pointer is a no-op, so discard() with no instance does nothing.
    delete instance.data();
    instance = nullptr;
}

void LiveOptions::setLocalAddressSource(std::function<QString()> source)
{
    localAddressSource() = std::move(source);
}

int LiveOptions::checkValue(const QString &stored)
{
    bool ok = false;
    // Trimming plus toInt: " 1 " and "01" give 1, while "2", "true" or "" give 0, so any stored
    // value becomes 0 or 1.
    const int n = stored.trimmed().toInt(&ok);
    return ok && n == 1 ? 1 : 0;
}

LiveOptions::JoinLeaveChoice LiveOptions::joinLeaveFromStored(const QString &stored)
{
    // Matching is exact and case-sensitive: "Win" gives Window, "Ball" or a missing value gives
    // Balloon, and anything else, such as "win", gives None.
    if (stored == QLatin1String("Win"))
        return JoinLeaveChoice::Window;
    if (stored == QLatin1String("Ball") || stored.isEmpty())
        return JoinLeaveChoice::Balloon;
    return JoinLeaveChoice::None;
}

LiveOptions::MotdChoice LiveOptions::motdFromStored(const QString &stored)
{
    // A missing value defaults to Main; "Windows" and "Balloon" match by exact text, and any other
    // text gives None.
    if (stored == QLatin1String("Main") || stored.isEmpty())
        return MotdChoice::Main;
    if (stored == QLatin1String("Windows"))
        return MotdChoice::Window;
    if (stored == QLatin1String("Balloon"))
        return MotdChoice::Balloon;
    return MotdChoice::None;
}

LiveOptions::LiveOptions(ProfileAccess access, QObject *parent)
    : QObject(parent)
    , m_access(std::move(access))
{
    for (int row = 1; row <= SoundRowCount; ++row) {
        // An empty stored path falls back to the row's default, so clearing a path and applying
        // stores "" and the next load shows the default again.
        const QString stored = m_access.read(SoundsSection, soundRowKey(row));
        m_soundPaths.append(stored.isEmpty() ? defaultSoundPath(row) : stored);
    }
    const QString user = m_access.read(QStringLiteral("UserSvr"), QStringLiteral("User"));
    const QString server = m_access.read(QStringLiteral("UserSvr"), QStringLiteral("Svr"));
    const QString autoConnect = m_access.read(QStringLiteral("UserSvr"), QStringLiteral("AC"));
    const QString motd = m_access.read(QStringLiteral("Message"), QStringLiteral("mssg"));
    const QString mainNotice = m_access.read(QStringLiteral("Message"), QStringLiteral("Umain"));
    const QString joinLeave = m_access.read(QStringLiteral("Message"), QStringLiteral("UMsg"));
    // The skin is kept exactly as stored, untrimmed and unchecked against skinNames().
    m_skin = m_access.read(QStringLiteral("Interface"), QStringLiteral("Style"));

    m_joinLeave = joinLeaveFromStored(joinLeave);
    m_motd = motdFromStored(motd);
    m_mainChatNotice = checkValue(mainNotice);
    m_user = user;
    // Without a source the local address stays empty; the source is consulted once here, not on
    // each localAddress() call.
    if (const auto &source = localAddressSource())
        m_localAddress = source();
    m_server = server;
    m_autoConnect = checkValue(autoConnect);
    // These two choices start from the global flags rather than from the file.
    m_correctionChoice = CorrectionOn;
    m_soundChoice = SoundsOn;
}

LiveOptions::~LiveOptions() = default;

QString LiveOptions::soundPath(int row) const
{
    // The index is in range because the constructor appended exactly SoundRowCount paths.
    return validRow(row) ? m_soundPaths.at(row - 1) : QString();
}

void LiveOptions::setSoundPath(int row, const QString &path)
{
    if (validRow(row))
        m_soundPaths[row - 1] = path;
}

void LiveOptions::Apply(const std::function<void()> &skinNotice)
{
    const auto write = [this](const QString &section, const QString &key, const QString &value) {
        m_access.write(section, key, value);
    };
    // Paths are trimmed only on write; m_soundPaths keeps them as typed.
    for (int row = 1; row <= SoundRowCount; ++row)
        write(SoundsSection, soundRowKey(row), m_soundPaths.at(row - 1).trimmed());

    write(QStringLiteral("DisplayCorrection"), QStringLiteral("On"),
          m_correctionChoice ? QStringLiteral("True") : QStringLiteral("False"));
    // The globals change here, at Apply, not when the setters run, so discarding the instance
    // leaves them as they were.
    CorrectionOn = m_correctionChoice;
    write(SoundsSection, QStringLiteral("Value"), m_soundChoice ? QStringLiteral("On") : QStringLiteral("Off"));
    SoundsOn = m_soundChoice;

    write(QStringLiteral("UserSvr"), QStringLiteral("User"), m_user.trimmed());
    write(QStringLiteral("UserSvr"), QStringLiteral("Svr"), m_server.trimmed());
    write(QStringLiteral("UserSvr"), QStringLiteral("AC"), QString::number(m_autoConnect));
    write(QStringLiteral("Message"), QStringLiteral("Umain"), QString::number(m_mainChatNotice));

    // None writes nothing, so a stored value that parsed to None, such as "Off", stays in the file
    // unchanged.
    if (m_joinLeave == JoinLeaveChoice::Window)
        write(QStringLiteral("Message"), QStringLiteral("UMsg"), QStringLiteral("Win"));
    else if (m_joinLeave == JoinLeaveChoice::Balloon)
        write(QStringLiteral("Message"), QStringLiteral("UMsg"), QStringLiteral("Ball"));

    switch (m_motd) {
    case MotdChoice::Main: write(QStringLiteral("Message"), QStringLiteral("mssg"), QStringLiteral("Main")); break;
    case MotdChoice::Window: write(QStringLiteral("Message"), QStringLiteral("mssg"), QStringLiteral("Windows")); break;
    case MotdChoice::Balloon: write(QStringLiteral("Message"), QStringLiteral("mssg"), QStringLiteral("Balloon")); break;
    case MotdChoice::None: break;
    }

    // The notice is modal: take what is still to be written before it runs.
    const QString skin = m_skin;
    const ProfileAccess access = m_access;
    // The comparison is against the file, not m_skin: stored "Blue Skin" with chosen "Rad Skin"
    // calls skinNotice, while an unchanged name or an unlisted one such as "Red" does not.
    const QString storedSkin = access.read(QStringLiteral("Interface"), QStringLiteral("Style"));
    if (skin != storedSkin && skinNames().contains(skin) && skinNotice)
        skinNotice();
    // The trimmed skin is written, while the check above used the untrimmed text, so "Blue Skin "
    // never calls skinNotice yet is stored as "Blue Skin".
    access.write(QStringLiteral("Interface"), QStringLiteral("Style"), skin.trimmed());
}
