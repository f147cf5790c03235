#pragma once
// Secrets (the Web Tools password and user ID) that must never reach a message box or the event log. The
// settings loader registers them; the error report masks every registered text in what it writes.
#include <QString>

namespace gantry {

// Secrets shorter than this are not masked: masking "1" would garble every number of a report.
inline constexpr int kMinMaskedSecretLength = 4;

void RegisterSecret(const QString& secret);
void ForgetSecrets();
// `text` with every registered secret replaced by "****".
[[nodiscard]] QString MaskSecrets(QString text);

}  // namespace gantry
