#pragma once
// A recordset filter: rows whose text field is like one of several patterns, joined by "or", compared without
// regard to letter case. The pattern text is always data: only a "*" at its start or end is a wildcard.
#include <QString>

#include <vector>

namespace gantry {

enum class LikeMatch { Equals, StartsWith, EndsWith, Contains };

struct LikeTerm {
  QString field;
  QString text;  // literal text, no wildcards
  LikeMatch match = LikeMatch::Contains;

  [[nodiscard]] bool Matches(const QString& value) const;
};

struct RecordFilter {
  std::vector<LikeTerm> terms;  // a row matches when any term does; empty: no filter

  [[nodiscard]] RecordFilter& Or(const QString& field, const QString& text, LikeMatch match) {
    terms.push_back({field, text, match});
    return *this;
  }

  // Parses "Field like 'pattern' [or Field like 'pattern' ...]", keywords in any case, quotes doubled inside a
  // pattern; "=" for an exact match. A pattern's leading and trailing "*" are wildcards, any other "*" is
  // literal. Returns false with `error` set when the text does not have this form.
  [[nodiscard]] static bool Parse(const QString& text, RecordFilter& filter, QString& error);
};

}  // namespace gantry
