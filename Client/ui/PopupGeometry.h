#pragma once

#include <QRect>

// The pop-ups are laid out in twips, as designed: 15 twips make one pixel.
namespace PopupGeometry {

constexpr int twips(int value) { return value / 15; }

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace PopupGeometry
