/*
 * Appends HTML fragments to a kept source string and, when a sink is set, to the sink, then
 * scrolls it and plays event sounds through an optional SoundPlayer. The clock, user name and
 * sound paths come from optional callbacks with fallbacks.
 */
#include "Transcript.h"

#include "LiveOptions.h"
#include "SoundPlayer.h"
#include "TranscriptHtml.h"
#include "TranscriptSink.h"
#include "TimeOfDay.h"
#include "modMain.h"

Transcript::Transcript(TranscriptSink *sink, SoundPlayer *player)
    : m_sink(sink)
    , m_player(player)
{
}

QString Transcript::timeStamp() const
{
    // Without a clock callback the stamp comes from timeOfDayText().
    return m_clock ? m_clock() : timeOfDayText();
}

void Transcript::WriteHtml(const QString &fragment)
{
    // The source grows even with no sink, so source() stays complete whether or not anything shows
    // it.
    m_source += fragment;
    if (m_sink)
        m_sink->appendHtml(fragment);
}

void Transcript::ScrollToEnd()
{
    if (m_sink)
        m_sink->scrollToEnd();
}

void Transcript::WritePageHead()
{
    for (const QString &fragment : PageHeadFragments())
        WriteHtml(fragment);
}

void Transcript::ResetTranscript()
{
    m_source.clear();
    if (m_sink)
        m_sink->clearDocument();
    WritePageHead();
    // Without a user-name callback the banner is built with an empty name.
    WriteHtml(WelcomeBanner(m_userName ? m_userName() : QString()));
}

void Transcript::AddText(const QString &note)
{
    WriteHtml(TextLine(timeStamp(), note));
    ScrollToEnd();
    PlayEventSound(SoundEntry::UserJoin);
}

void Transcript::AddChat(const QString &sender, const QString &text)
{
    WriteHtml(ChatLine(timeStamp(), sender, text));
    ScrollToEnd();
}

void Transcript::AddChatPM(const QString &sender, const QString &text)
{
    WriteHtml(PrivateLine(timeStamp(), sender, text));
    ScrollToEnd();
    PlayEventSound(SoundEntry::UserJoin);
}

void Transcript::PlayEventSound(SoundEntry entry)
{
    if (!SoundsOn || !m_player)
        return;
    // Without a path callback the path comes from the shared LiveOptions, created from the file if
    // needed; SoundEntry values equal its 1-based rows.
    m_player->play(m_soundPath ? m_soundPath(entry) : LiveOptions::current()->soundPath(int(entry)));
}
