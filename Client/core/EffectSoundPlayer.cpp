#include "EffectSoundPlayer.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

EffectSoundPlayer::EffectSoundPlayer(QObject *parent)
    : QObject(parent)
{
}

EffectSoundPlayer::~EffectSoundPlayer() = default;

void EffectSoundPlayer::play(const QString &path)
{
    // The sound still playing stops: the new one takes its place.
    if (m_current) {
        m_current->stop();
        m_current->deleteLater();
        m_current.clear();
    }
    // Nothing to load: silence, without asking the sound system at all.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;

    auto *effect = new QSoundEffect(this);
    // A file that turns out to be unplayable is dropped quietly.
    connect(effect, &QSoundEffect::statusChanged, effect, [this, effect] {
        if (effect->status() == QSoundEffect::Error && m_current == effect) {
            m_current.clear();
            effect->deleteLater();
        }
    });
    effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    effect->play(); // starts once loaded
    m_current = effect;
}
