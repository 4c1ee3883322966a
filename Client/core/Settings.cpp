#include "Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <string>

// Debian's SimpleIni header carries its implementation behind these switches;
// this is the one file that compiles it. Text is kept as UTF-8 bytes.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

// A settings file larger than this is not one the client wrote: it reads as
// empty and is never rewritten, so that a stray file costs neither memory nor
// its contents.
constexpr qint64 MaxSettingsFileBytes = 16 * 1024 * 1024;

// How long a write waits for another client that is writing the same file.
constexpr int WriteLockWaitMs = 2000;

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

enum class LoadResult { Loaded, Missing, Unreadable };

// Reads and parses the file. A missing file leaves the table empty.
LoadResult loadIni(const QString &path, CSimpleIniA &ini)
{
    QFile file(path);
    if (!file.exists())
        return LoadResult::Missing;
    if (!QFileInfo(path).isFile() || file.size() > MaxSettingsFileBytes)
        return LoadResult::Unreadable;
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    const QByteArray bytes = file.read(MaxSettingsFileBytes + 1);
    if (bytes.size() > MaxSettingsFileBytes)
        return LoadResult::Unreadable;
    if (ini.LoadData(bytes.constData(), size_t(bytes.size())) < 0)
        return LoadResult::Unreadable;
    return LoadResult::Loaded;
}

void configure(CSimpleIniA &ini)
{
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetSpaces(false); // "key=value", as the classic profile functions write it
}

} // namespace

QString ProgramFolder()
{
    const QString &folder = programFolderOverride();
    if (!folder.isEmpty())
        return folder;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    programFolderOverride() = f;
}

QString SettingsPath()
{
    return ProgramFolder() + QStringLiteral("/Options.ini");
}

QString ReadProfileValue(const QString &section, const QString &key, const QString &path)
{
    CSimpleIniA ini;
    configure(ini);
    if (loadIni(path, ini) != LoadResult::Loaded)
        return QString();

    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const char *raw = ini.GetValue(s.constData(), k.constData(), nullptr);
    if (!raw)
        return QString();

    QString value = QString::fromUtf8(raw);
    if (value.size() > MaxProfileValueLength) {
        value.truncate(MaxProfileValueLength);
        if (value.back().isHighSurrogate()) // never leave half a character
            value.chop(1);
    }
    return value;
}

void WriteProfileValue(const QString &section, const QString &key, const QString &value,
                       const QString &path)
{
    // Two clients started from one folder share the file. Each write reads the
    // whole file and replaces it, so writers take turns; a writer that cannot
    // get its turn in time writes anyway rather than lose its value.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(WriteLockWaitMs);

    CSimpleIniA ini;
    configure(ini);
    if (loadIni(path, ini) == LoadResult::Unreadable)
        return; // keep a file we cannot read rather than replace it

    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));

    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const QByteArray v = oneLine.toUtf8();
    if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0)
        return;

    std::string text;
    if (ini.Save(text, false) < 0)
        return;

    // Written beside the file and renamed over it: a reader sees the old file
    // or the new one, never half of it. A read-only file is left alone.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        file.cancelWriting();
        return;
    }
    file.commit();
}
