#pragma once

#include "SoundTable.h"

#include <QString>

#include <functional>

class SoundPlayer;
class TranscriptSink;

// The chat transcript: one HTML document that grows by fragments appended at
// its end and is emptied only by ResetTranscript. The HTML written so far is
// kept here as text (source()), exactly as written; the sink shows it.
class Transcript
{
public:
    explicit Transcript(TranscriptSink *sink = nullptr, SoundPlayer *player = nullptr);

    void setSink(TranscriptSink *sink) { m_sink = sink; }
    void setSoundPlayer(SoundPlayer *player) { m_player = player; }
    // Where each sound entry's WAV path comes from (default: the settings file).
    void setSoundPaths(std::function<QString(SoundEntry)> soundPath) { m_soundPath = std::move(soundPath); }
    // The signed-on user name for the welcome banner (the main window's txtUser).
    void setUserName(std::function<QString()> userName) { m_userName = std::move(userName); }
    // The time stamp text of a new line (default: the locale's time of day).
    void setClock(std::function<QString()> clock) { m_clock = std::move(clock); }

    // The transcript primitives.
    void WriteHtml(const QString &fragment);
    void ScrollToEnd();

    void WritePageHead();
    // Leaves exactly the page head followed by the welcome banner.
    void ResetTranscript();

    // A server note: "[time] Server: " + note + " has joined to Net!!!"; plays "User join".
    void AddText(const QString &note);
    // A chat line, the only text converted to smileys and markup. No sound.
    void AddChat(const QString &sender, const QString &text);
    // A private line, shown as typed; plays "User join".
    void AddChatPM(const QString &sender, const QString &text);

    // Plays the entry's WAV file when SoundsOn is set; never waits.
    void PlayEventSound(SoundEntry entry);

    // The HTML written since the last reset, exactly as written.
    const QString &source() const { return m_source; }

private:
    QString timeStamp() const;

    TranscriptSink *m_sink = nullptr;
    SoundPlayer *m_player = nullptr;
    std::function<QString(SoundEntry)> m_soundPath;
    std::function<QString()> m_userName;
    std::function<QString()> m_clock;
    QString m_source;
};
