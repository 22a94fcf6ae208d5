#pragma once
// Placing widgets by twips on the screen they are shown on.

#include <QRect>

class QWidget;

namespace vexa {

// The pixel rectangle of a rectangle given in twips, at the widget's screen resolution.
QRect TwipRect(const QWidget& widget, int left, int top, int width, int height);

// Moves the window, frame included, to the middle of its screen (CentredPosition, in twips).
// Only its position changes, not its size.
void CentreOnScreen(QWidget& window);

}  // namespace vexa
