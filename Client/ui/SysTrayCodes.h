#pragma once

#include <QList>
#include <QString>
#include <QSystemTrayIcon>

// The tray component's own language: every activity on the icon, its menu and
// its balloons is reported as one notification code, and one table turns a
// code into the component's event.
namespace SysTrayCode {
enum : int {
    MouseMove = 512,
    LeftButtonDown = 513,
    LeftButtonUp = 514,
    LeftDoubleClick = 515,
    RightButtonDown = 516,
    RightButtonUp = 517,
    RightDoubleClick = 518,
    BalloonShown = 1026,
    BalloonHidden = 1027,
    BalloonTimedOut = 1028,
    BalloonUserClick = 1029,
};
} // namespace SysTrayCode

// Mouse buttons as the events carry them.
namespace SysTrayButton {
enum : int { Left = 1, Right = 2 };
}

// The event one notification code raises.
struct SysTrayEvent
{
    enum Kind {
        None,
        MouseDown,
        MouseUp,
        MouseMove,
        DoubleClick,
        BalloonShow,
        BalloonHide,
        BalloonTimeOut,
        BalloonClicked,
    };
    Kind kind = None;
    int button = 0; // for the mouse events: SysTrayButton::Left or Right

    bool operator==(const SysTrayEvent &other) const
    {
        return kind == other.kind && button == other.button;
    }
};

// Code to event: a left click reports on the release, a right click on the
// press and again on the release; unknown codes raise nothing.
SysTrayEvent sysTrayEventForCode(int code);

// What Qt reports on the icon, as the codes the shell would have sent.
QList<int> sysTrayCodesForActivation(QSystemTrayIcon::ActivationReason reason);

// Field limits of the icon: tip, balloon message and balloon title.
namespace SysTrayLimits {
constexpr int TipChars = 127;
constexpr int BalloonMessageChars = 255;
constexpr int BalloonTitleChars = 63;
} // namespace SysTrayLimits

// The first `limit` characters of text; a character pair (surrogates) is never
// split, so a text cut in the middle of one loses the whole pair.
QString cutTrayText(const QString &text, int limit);
