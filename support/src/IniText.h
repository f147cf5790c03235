#pragma once
// The INI text of a QSettings file, read and written without QSettings, so that the Web Tools settings are read
// from the very bytes of the file whose checks passed. Only the top-level keys ([General], and keys before any
// section) are read, with QSettings' rules: quoted values, backslash escapes, ";" comments, a line continued after a
// backslash or inside quotes, "@" forms, and an unquoted "," making a list (which is no text).
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace gantry::ini {

// The top-level keys of `text` with their values as text, as QSettings::value(key).toString() gives them; a
// later key replaces an earlier one of the same name. False when a section header has no "]": QSettings
// reports a format error then, and the values read so far are still given.
[[nodiscard]] bool ReadTopLevel(QByteArrayView text, QHash<QString, QString>& values);

// A [General] section holding `values` in their order, each key and value escaped as QSettings writes them.
[[nodiscard]] QByteArray WriteGeneral(const std::vector<std::pair<QString, QString>>& values);

}  // namespace gantry::ini
