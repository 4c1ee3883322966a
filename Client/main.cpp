/*
 * Builds the main window around a transcript view and drives a Transcript over it, with an effect
 * sound player beside it. Startup sets the flags and then runs the callback, which writes the page
 * head, resets the transcript, writes one sample line of each kind and only then shows the window.
 * The head goes first because the view applies its style sheet only to fragments inserted after
 * it.
 */
#include "EffectSoundPlayer.h"
#include "Transcript.h"
#include "TranscriptView.h"
#include "modMain.h"

#include <QApplication>
#include <QMainWindow>

#include "TimeOfDay.h"

namespace {

// Until the sign-on and chat windows take over, the program shows its
// transcript with one line of every kind.
void writeSampleLines(Transcript &transcript)
{
    // The start and end wrap a server note as a one-row, one-cell table, which the view shows as a
    // block with the cell's class; the "[" is closed after the time stamp.
    const QString start = QStringLiteral("<table cellspacing='0' cellpadding='0'><tr><td class='system'>[");
    const QString end = QStringLiteral("</td></tr></table>");
    transcript.WriteHtml(QStringLiteral("<div align='center'><span class='style1'>Welcome to Talvora Server</span></div><hr>"));
    transcript.WriteHtml(QStringLiteral("<table cellspacing='0' cellpadding='0'><tr><td class='system'><b>Message of Day:</b> "
                                        "Be kind, and have fun!</td></tr></table><hr>"));
    transcript.WriteHtml(start + timeOfDayText() + QStringLiteral("] Server: bob has joined to Chat!!!") + end);
    transcript.AddChat(QStringLiteral("bob"), QStringLiteral("Hello everyone :) [B]bold[/B], [I]italic[/I] and [U]underlined[/U]"));
    transcript.AddChat(QStringLiteral("carol"), QStringLiteral(":D :S ::/: :-( :yes: :no: :sun: lol :unsure: :idea:"));
    // The "<b>" here is escaped by the chat conversion, so it shows as text.
    transcript.AddChat(QStringLiteral("carol"), QStringLiteral(":brow: :crazy: !! ?? :bye: :cool: cry <b>tags stay text</b>"));
    transcript.AddChat(QStringLiteral("dave"), QStringLiteral("see [URL]https://example.org/[/URL]the example page[URL/]"));
    // A private line is only escaped, so its "[B]" and ":)" stay as typed.
    transcript.AddChatPM(QStringLiteral("eve"), QStringLiteral("a private line keeps [B] and :) as typed"));
    transcript.AddText(QStringLiteral("  ~// You must enter text to send it"));
    transcript.WriteHtml(start + timeOfDayText() + QStringLiteral("] Server: bob has logoff from the Chat!!!") + end);
    transcript.ScrollToEnd();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Talvora"));
    // The window becomes the view's parent and deletes it.
    auto *view = new TranscriptView(&window);
    window.setCentralWidget(view);
    window.resize(640, 420);

    EffectSoundPlayer sounds;
    // Locals are destroyed in reverse order, so the view (through the window) and the sound player
    // outlive the transcript they are handed to.
    Transcript transcript(view, &sounds);
    transcript.setUserName([] { return QStringLiteral("guest"); });

    // mid(1) drops the program name, as SetStartupFlags expects; the callback captures by
    // reference and runs inside Startup, while every local is alive.
    Startup(app.arguments().mid(1), [&] {
        transcript.WritePageHead();
        transcript.ResetTranscript();
        writeSampleLines(transcript);
        window.show();
    });
    return app.exec();
}
