#pragma once

#include <QString>

// The five event sounds, numbered as the rows of the sound list.
enum class SoundEntry {
    Message = 1,
    PrivateMessage = 2,
    SystemMessage = 3,
    UserJoin = 4,
    UserLeft = 5,
};

constexpr int SoundEntryCount = 5;

// The row caption: "Message", "Private message", "System message",
// "User join", "User left".
QString SoundEntryCaption(SoundEntry entry);

// The key under [Sounds] in Options.ini: "Message", "PM_message", "System",
// "Login", "Logout".
QString SoundEntryKey(SoundEntry entry);

// The sound a row falls back to when its stored path is empty: the program
// folder + "/sound/message.wav", "/sound/pmprivate.wav" or "/sound/system.wav".
QString DefaultSoundPath(SoundEntry entry);
