/*
 * Translates Qt's tray activations into notification codes, and codes into the component's events,
 * and cuts text to the tray's field limits. A Trigger gives LeftButtonDown, which raises nothing,
 * then LeftButtonUp, which raises a left MouseDown. A Context gives a right MouseDown followed by
 * a right MouseUp.
 */
#include "SysTrayCodes.h"

SysTrayEvent sysTrayEventForCode(int code)
{
    switch (code) {
    case SysTrayCode::MouseMove:
        return {SysTrayEvent::MouseMove, 0};
    case SysTrayCode::LeftButtonUp:
        // The left release is what reports the left press.
        return {SysTrayEvent::MouseDown, SysTrayButton::Left};
    case SysTrayCode::LeftDoubleClick:
        return {SysTrayEvent::DoubleClick, SysTrayButton::Left};
    case SysTrayCode::RightButtonDown:
        return {SysTrayEvent::MouseDown, SysTrayButton::Right};
    case SysTrayCode::RightButtonUp:
        return {SysTrayEvent::MouseUp, SysTrayButton::Right};
    case SysTrayCode::RightDoubleClick:
        return {SysTrayEvent::DoubleClick, SysTrayButton::Right};
    case SysTrayCode::BalloonShown:
        return {SysTrayEvent::BalloonShow, 0};
    case SysTrayCode::BalloonHidden:
        return {SysTrayEvent::BalloonHide, 0};
    case SysTrayCode::BalloonTimedOut:
        return {SysTrayEvent::BalloonTimeOut, 0};
    case SysTrayCode::BalloonUserClick:
        return {SysTrayEvent::BalloonClicked, 0};
    case SysTrayCode::LeftButtonDown: // a left press alone raises nothing
    default:
        // Unknown codes give the default event: kind None, button 0.
        return {};
    }
}

QList<int> sysTrayCodesForActivation(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: // a left click, reported once it is complete
        return {SysTrayCode::LeftButtonDown, SysTrayCode::LeftButtonUp};
    case QSystemTrayIcon::DoubleClick:
        return {SysTrayCode::LeftDoubleClick};
    case QSystemTrayIcon::Context: // the desktop asks for the icon's menu
        return {SysTrayCode::RightButtonDown, SysTrayCode::RightButtonUp};
    case QSystemTrayIcon::MiddleClick:
    // A middle click or an unknown reason yields no codes.
    case QSystemTrayIcon::Unknown:
    default:
        return {};
    }
}

QString cutTrayText(const QString &text, int limit)
{
    // A zero or negative limit gives an empty string.
    if (limit <= 0)
        return QString();
    if (text.size() <= limit)
        return text;
    int n = limit;
    // For limit 3 and "ab" plus a surrogate pair plus "c", index 2 is the pair's high half, so n
    // becomes 2 and the result is "ab".
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}
