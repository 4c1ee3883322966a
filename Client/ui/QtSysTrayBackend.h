#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "SysTrayBackend.h"

// The tray backend on a Qt desktop: QSystemTrayIcon. Qt reports clicks as
// activation reasons and balloon clicks as messageClicked(); the shown,
// hidden and timed-out codes of a balloon are raised here, because Qt has no
// signal for them. Without a tray on the desktop nothing is shown and no
// balloon code is raised; everything else still works.
class QtSysTrayBackend : public QObject, public SysTrayBackend
{
    Q_OBJECT
public:
    // The desktop's own limits on how long a balloon stays.
    static constexpr int MinBalloonMs = 10000;
    static constexpr int MaxBalloonMs = 30000;

    explicit QtSysTrayBackend(QObject *parent = nullptr);
    ~QtSysTrayBackend() override;

    void add(const QIcon &icon, const QString &tip) override;
    void setTip(const QString &tip) override;
    void setIcon(const QIcon &icon) override;
    void showBalloon(const QString &message, const QString &title, int iconKind,
                     int timeoutMs) override;
    void remove() override;

    // The time a balloon asked to stay for stays on this desktop.
    static int effectiveBalloonMs(int requestedMs);

private:
    void report(int code);

    QSystemTrayIcon m_icon;
    QTimer m_balloonTimer;
    bool m_balloonShowing = false;
};
