#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

#include <functional>

// Process-wide flags of the client, false until startup sets them.
extern bool PromptMode;   // started with exactly "-prompt": the Prompt menu item is offered
extern bool CorrectionOn; // [DisplayCorrection] On is "True": pre-sets "Display Correcting"
extern bool SoundsOn;     // [Sounds] Value is "On": event sounds play

// The argument text of the command line: the arguments after the program
// name, joined by one blank.
QString ArgumentText(const QStringList &arguments);

// Sets the three flags: PromptMode from the arguments (those after the
// program name), then CorrectionOn and SoundsOn from the settings file, each
// compared exactly and case-sensitively. Nothing is written.
void SetStartupFlags(const QStringList &arguments);

// The startup routine: sets the flags, then shows the sign-on window through
// showSignOn (not modal) and returns.
void Startup(const QStringList &arguments, const std::function<void()> &showSignOn);
