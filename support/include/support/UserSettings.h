#pragma once
// The program's per-user settings store: QSettings under the company name and the product name
// (~/.config/Gantry/<product>.conf), where Ferrolin keeps FromZIP.
#include <QString>

namespace gantry {

[[nodiscard]] QString GetUserSetting(const QString& key, const QString& defaultValue = QString());
// False when the store could not be written.
[[nodiscard]] bool SaveUserSetting(const QString& key, const QString& value);

}  // namespace gantry
