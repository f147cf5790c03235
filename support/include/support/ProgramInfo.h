#pragma once
// The program's identity: the executable's name and its version information (company and product names).
#include <QString>

namespace gantry {

inline constexpr char kCompanyName[] = "Gantry";

class ProgramInfo {
 public:
  // Called once by main(): sets the product name (the program's name) and version, and Qt's organisation and
  // application names to match, so QSettings and message-box titles use them.
  static void Init(const QString& productName, const QString& version = QStringLiteral("1.0.0"));

  // The program file's name without its extension ("Ferrolin").
  [[nodiscard]] static QString ExecutableName();
  [[nodiscard]] static QString CompanyName() { return QString::fromLatin1(kCompanyName); }
  // The product name given to Init, else the executable's name.
  [[nodiscard]] static QString ProductName();
  [[nodiscard]] static QString Version();
};

}  // namespace gantry
