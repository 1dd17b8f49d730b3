#pragma once

#include <QIcon>

namespace velquist {

// The program's icon: a page with a check mark, drawn at every size a window system asks for.
QIcon AppIcon();

}  // namespace velquist
