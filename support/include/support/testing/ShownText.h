#pragma once
// What a window's control shows as its text, for layout tables that compare every control alike.
#include <QString>

class QWidget;

namespace gantry::testing {

// A label's, box's or button's text, a frame's title, a combo box's current item or a grid's caption; empty
// for any other widget.
[[nodiscard]] QString ShownText(QWidget* widget);

}  // namespace gantry::testing
