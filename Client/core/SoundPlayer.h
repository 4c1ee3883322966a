#pragma once

#include <QString>

// Plays a WAV file without waiting. A new sound replaces one still playing;
// a file that cannot be played, or a machine without sound, is silence.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &path) = 0;
};
