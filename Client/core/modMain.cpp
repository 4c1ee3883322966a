/*
 * Holds the client's process-wide flags and sets them once, from the command line and the settings
 * file, before the sign-on callback runs.
 */
#include "modMain.h"

bool PromptMode = false;
bool CorrectionOn = false;
bool SoundsOn = false;

QString ArgumentText(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

void SetStartupFlags(const QStringList &arguments)
{
    // The comparison is exact, so "-Prompt" or "-prompt x" leave the flag false, and so does an
    // empty argument list.
    PromptMode = ArgumentText(arguments) == QLatin1String("-prompt");
    CorrectionOn = ReadProfileValue(QStringLiteral("DisplayCorrection"), QStringLiteral("On"),
                                    SettingsPath()) == QLatin1String("True");
    SoundsOn = ReadProfileValue(QStringLiteral("Sounds"), QStringLiteral("Value"),
                                SettingsPath()) == QLatin1String("On");
}

void Startup(const QStringList &arguments, const std::function<void()> &showSignOn)
{
    SetStartupFlags(arguments);
    // An empty callback is skipped; the flags are set either way.
    if (showSignOn)
        showSignOn();
}
