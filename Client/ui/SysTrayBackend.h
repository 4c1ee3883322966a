#pragma once

#include <functional>

#include <QIcon>
#include <QString>

// What the tray component needs from the desktop: one icon with a tip, balloons,
// and a channel back that reports the notification codes of SysTrayCodes.h.
// The component owns one backend; tests give it a fake.
class SysTrayBackend
{
public:
    virtual ~SysTrayBackend() = default;

    // Set by the component before add(): every code the desktop reports.
    std::function<void(int code)> notify;

    virtual void add(const QIcon &icon, const QString &tip) = 0;
    virtual void setTip(const QString &tip) = 0;
    virtual void setIcon(const QIcon &icon) = 0;
    // iconKind: 0 none, 1 information, 2 warning, 3 error.
    virtual void showBalloon(const QString &message, const QString &title, int iconKind,
                             int timeoutMs) = 0;
    virtual void remove() = 0;
};
