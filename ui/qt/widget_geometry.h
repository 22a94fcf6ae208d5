#pragma once
// Placing widgets by twips on the screen they are shown on.

#include <QFont>
#include <QRect>

class QWidget;

namespace vexa {

// The pixel rectangle of a rectangle given in twips, at the widget's screen resolution.
QRect TwipRect(const QWidget& widget, int left, int top, int width, int height);

// The font of the windows' controls: a narrow sans serif of 8 points, so that the captions
// fit the controls' sizes as the tables give them.
QFont ControlFont();

// Lets a shown window's events run until the window manager has framed it (its frame is known
// to be larger than its inside), for at most longest_ms: a display without a window manager
// never frames it. Says whether the frame came.
bool WaitForFrame(QWidget& window, int longest_ms);

// Moves the window, frame included, to the middle of its screen (CentredPosition, in twips).
// Only its position changes, not its size.
void CentreOnScreen(QWidget& window);

}  // namespace vexa
