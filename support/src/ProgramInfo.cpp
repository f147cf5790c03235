/*
 * Holds the process's product name and version, set by Init, which also passes them and the
 * company name to QCoreApplication. Until Init runs, the product name falls back to the
 * executable's name and the version to "1.0.0".
 */
#include "support/ProgramInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace gantry {
namespace {

struct Identity {
  QString product;
  QString version = QStringLiteral("1.0.0");
};

Identity& Current() {
  // A function-local static is built on first use, so the identity is ready even when read before
  // Init.
  static Identity identity;
  return identity;
}

}  // namespace

void ProgramInfo::Init(const QString& productName, const QString& version) {
  Current().product = productName;
  Current().version = version;
  QCoreApplication::setOrganizationName(CompanyName());
  QCoreApplication::setApplicationName(productName);
  QCoreApplication::setApplicationVersion(version);
}

QString ProgramInfo::ExecutableName() {
  // /proc/self/exe works before (and without) a QCoreApplication.
  std::error_code ec;
  // stem() drops only the last extension, so a link target named tool.bin.x gives tool.bin.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return QString::fromStdString(path.stem().string());
  if (QCoreApplication::instance() != nullptr)
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return {};
}

QString ProgramInfo::ProductName() {
  return Current().product.isEmpty() ? ExecutableName() : Current().product;
}

QString ProgramInfo::Version() { return Current().version; }

}  // namespace gantry
