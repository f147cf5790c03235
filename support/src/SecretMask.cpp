#include "support/SecretMask.h"

#include <QStringList>

#include <algorithm>

namespace gantry {
namespace {

QStringList& Secrets() {
  static QStringList secrets;
  return secrets;
}

}  // namespace

void RegisterSecret(const QString& secret) {
  if (secret.size() < kMinMaskedSecretLength || Secrets().contains(secret)) return;
  Secrets().append(secret);
  // Longer secrets first, so one that contains another is masked whole.
  std::sort(Secrets().begin(), Secrets().end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void ForgetSecrets() { Secrets().clear(); }

QString MaskSecrets(QString text) {
  for (const QString& secret : Secrets()) text.replace(secret, QStringLiteral("****"));
  return text;
}

}  // namespace gantry
