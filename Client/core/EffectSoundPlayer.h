#pragma once

#include "SoundPlayer.h"

#include <QObject>
#include <QPointer>

class QSoundEffect;

// The desktop's sound output through QSoundEffect. Loading and playing run
// in the background; play() returns at once and never reports a failure.
class EffectSoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    explicit EffectSoundPlayer(QObject *parent = nullptr);
    ~EffectSoundPlayer() override;

    void play(const QString &path) override;

private:
    QPointer<QSoundEffect> m_current;
};
