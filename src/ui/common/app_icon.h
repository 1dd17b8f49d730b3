#pragma once

#include <QIcon>

namespace velquist {

// The program's icon, the drawing the desktop entry names too (data/velquist.svg, built in as a
// resource), at every size a window system asks for.
QIcon AppIcon();

}  // namespace velquist
