#pragma once

#include <QString>

// The client's settings file, Options.ini in the program folder.
//
// Every access opens the file, reads or writes one value and forgets it:
// there is no cache, and the path is built anew at every call, so a change
// of the program folder (tests) or of the file by another client is seen at
// the next access.

// The folder that holds the client program, without a trailing separator.
QString ProgramFolder();

// Overrides the program folder (tests run against a temporary folder).
// An empty folder returns to the program's own folder.
void setProgramFolder(const QString &folder);

// ProgramFolder() + "/Options.ini", built at every call.
QString SettingsPath();

// The longest value a read gives back; longer values come back cut.
constexpr int MaxProfileValueLength = 254;

// Reads one value. A missing or unreadable file, section or key reads as "".
// Section and key names are matched without regard to letter case; the value
// comes back as stored (blanks at its ends are not kept by the file format),
// cut to MaxProfileValueLength characters.
QString ReadProfileValue(const QString &section, const QString &key,
                         const QString &path = SettingsPath());

// Writes one value, creating the file, the section and the key when missing.
// An empty value writes the key with an empty value; nothing is ever removed.
// A write that fails (read-only folder or file) is silent. A line break in
// the value is stored as a blank, so that a value can never split its line
// into further keys or sections.
void WriteProfileValue(const QString &section, const QString &key, const QString &value,
                       const QString &path = SettingsPath());
