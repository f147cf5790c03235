#include "support/Fonts.h"

#include <QStringList>

namespace gantry {

QFont SansSerif(double points, bool bold) {
  // A narrow face last, for a machine without any of the metric-compatible ones.
  static const QStringList families{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                                    QStringLiteral("DejaVu Sans Condensed")};
  QFont font(families.front());
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace gantry
