#pragma once
// The one list of faces every window's fonts come from. The layouts were drawn for "MS Sans Serif"; where it is
// missing, metric-compatible faces (Liberation Sans, Arimo, Nimbus Sans; scripts/setup installs the first) come
// before any other sans-serif, so texts sized for the original fit their places on every machine.
#include <QFont>

namespace gantry {

// "MS Sans Serif" at `points`, bold or not, falling back along the list.
[[nodiscard]] QFont SansSerif(double points, bool bold);

}  // namespace gantry
