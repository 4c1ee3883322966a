#pragma once

#include <QIcon>
#include <QPixmap>

// The client's own pictures, compiled into the program (drawn by
// tools/make_client_art.py into assets/art/).
namespace ClientArt {

// The program icon, in every size drawn, for windows and the tray.
QIcon programIcon();

// Background pictures of the two notification pop-ups.
QPixmap newUserBackground();
QPixmap messageOfDayBackground();

} // namespace ClientArt
