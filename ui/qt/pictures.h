#pragma once
// The program's own pictures, drawn for it and kept in the source as XPM images.

#include <QIcon>
#include <QPixmap>

namespace vexa {

// The window icon: a part program sheet with a cutter, in 48, 32 and 16 pixels.
QIcon WindowIcon();
// The About box's 32 x 32 window icon.
QIcon AboutBoxIcon();
// The 16 x 16 icon of the About box.
QPixmap SmallIcon();
// The main window's 72 x 61 picture in the standard 16 colours: a program goes to the machine.
QPixmap ProgramToMachinePicture();

}  // namespace vexa
