/*
 * Makes new Qt icons and pixmaps from compiled-in XPM arrays on each call; a QPixmap needs the
 * application object, so call these only once it exists.
 */
#include "ui/qt/pictures.h"

#include "ui/pictures/program_to_machine_72x61.xpm"
#include "ui/pictures/vexa_icon_16.xpm"
#include "ui/pictures/vexa_icon_32.xpm"
#include "ui/pictures/vexa_icon_48.xpm"

namespace vexa {

QIcon WindowIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap(kVexaIcon48));
  icon.addPixmap(QPixmap(kVexaIcon32));
  icon.addPixmap(QPixmap(kVexaIcon16));
  return icon;
}

QIcon AboutBoxIcon() { return QIcon(QPixmap(kVexaIcon32)); }

QPixmap SmallIcon() { return QPixmap(kVexaIcon16); }

QPixmap ProgramToMachinePicture() { return QPixmap(kProgramToMachine); }

}  // namespace vexa
