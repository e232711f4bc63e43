// A window placed by its outer rectangle, frame included, as a form
// description gives it (Left, Top, Width, Height of the whole window).
//
// Qt places a window's frame at the position given (move) but sizes only its
// client area (resize), and the frame is known only once the window system
// has decorated the shown window. So the client area is fitted to the outer
// size now and again whenever the frame's margins change (at the first show,
// when the window manager adds its frame); a resize by the user is left
// alone.
#pragma once

#include <QRect>

class QWidget;

void PlaceOuter(QWidget* window, const QRect& outer);
