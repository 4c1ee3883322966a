/*
 * Turns a QSystemTrayIcon into the tray backend: Qt's activation and message-clicked signals, and
 * a single-shot timer that stands in for the balloon's end, are all reported as notification codes
 * through notify. The flag and the timer follow one balloon at a time; a click, a timeout, a new
 * balloon and remove() each stop or clear them.
 */
#include "QtSysTrayBackend.h"

#include <algorithm>

#include "SysTrayCodes.h"

QtSysTrayBackend::QtSysTrayBackend(QObject *parent)
    : QObject(parent)
{
    m_balloonTimer.setSingleShot(true);
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A click can stand for two codes, reported in order, press first.
                for (int code : sysTrayCodesForActivation(reason))
                    report(code);
            });
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this, [this] {
        // Stopping the timer keeps a clicked balloon from also reporting a timeout.
        m_balloonTimer.stop();
        m_balloonShowing = false;
        report(SysTrayCode::BalloonUserClick);
    });
    connect(&m_balloonTimer, &QTimer::timeout, this, [this] {
        m_balloonShowing = false;
        report(SysTrayCode::BalloonTimedOut);
    });
}

QtSysTrayBackend::~QtSysTrayBackend()
{
    // Only hides the icon and stops the timer; no code is reported.
    remove();
}

void QtSysTrayBackend::add(const QIcon &icon, const QString &tip)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(tip);
    m_icon.show();
}

void QtSysTrayBackend::setTip(const QString &tip)
{
    m_icon.setToolTip(tip);
}

void QtSysTrayBackend::setIcon(const QIcon &icon)
{
    m_icon.setIcon(icon);
}

int QtSysTrayBackend::effectiveBalloonMs(int requestedMs)
{
    // For example, 5000 becomes 10000, 45000 becomes 30000 and 20000 stays.
    return std::clamp(requestedMs, MinBalloonMs, MaxBalloonMs);
}

void QtSysTrayBackend::showBalloon(const QString &message, const QString &title, int iconKind,
                                   int timeoutMs)
{
    // Before add() or without a tray, nothing is shown and no code is raised.
    if (!m_icon.isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    switch (iconKind) {
    case 1: kind = QSystemTrayIcon::Information; break;
    case 2: kind = QSystemTrayIcon::Warning; break;
    case 3: kind = QSystemTrayIcon::Critical; break;
    // Any other kind, 0 among them, shows no icon.
    default: break;
    }
    // A balloon still up is reported hidden before the new one is shown, and its timer is stopped
    // so it never times out.
    if (m_balloonShowing) {
        m_balloonTimer.stop();
        m_balloonShowing = false;
        report(SysTrayCode::BalloonHidden);
    }
    const int ms = effectiveBalloonMs(timeoutMs);
    m_icon.showMessage(title, message, kind, ms);
    m_balloonShowing = true;
    // The timer runs for the clamped time that Qt was given.
    m_balloonTimer.start(ms);
    report(SysTrayCode::BalloonShown);
}

void QtSysTrayBackend::remove()
{
    m_balloonTimer.stop();
    m_balloonShowing = false;
    m_icon.hide();
}

void QtSysTrayBackend::report(int code)
{
    // With notify unset, codes are dropped.
    if (notify)
        notify(code);
}
