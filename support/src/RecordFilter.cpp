/*
 * Parses filter text of the form Field like 'pattern' or Field = 'text', joined only by or, into a
 * RecordFilter of LikeTerm entries, and matches a value against one term. FilterScanner walks the
 * text left to right, skipping blanks before each token. Parse asks it for a name, then like or =,
 * then a quoted value, repeating while an or follows. TermFromPattern turns a * at either end of a
 * like pattern into a match kind. Every comparison ignores case.
 */
#include "support/RecordFilter.h"

namespace gantry {
namespace {

// A small scanner over the filter text: names, the keywords "like"/"or", "=" and quoted patterns.
class FilterScanner {
 public:
  // Keeps a reference to the text, so the scanner must not outlive the string it was given.
  explicit FilterScanner(const QString& text) : m_text(text) {}

  void SkipBlanks() {
    while (m_pos < m_text.size() && m_text[m_pos].isSpace()) ++m_pos;
  }
  [[nodiscard]] bool AtEnd() {
    SkipBlanks();
    return m_pos >= m_text.size();
  }
  // A field name: letters, digits and "_", or anything between [ and ].
  [[nodiscard]] bool Name(QString& name) {
    SkipBlanks();
    // A bracketed name may hold spaces or any other characters; an unclosed [ or an empty []
    // fails.
    if (m_pos < m_text.size() && m_text[m_pos] == u'[') {
      const auto close = m_text.indexOf(u']', m_pos + 1);
      if (close < 0) return false;
      name = m_text.mid(m_pos + 1, close - m_pos - 1);
      m_pos = close + 1;
      return !name.isEmpty();
    }
    const auto start = m_pos;
    while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_')) ++m_pos;
    name = m_text.mid(start, m_pos - start);
    return !name.isEmpty();
  }
  [[nodiscard]] bool Keyword(QLatin1StringView word) {
    SkipBlanks();
    // The word matches regardless of case, but only as a whole word: in "orange" the first two
    // letters are not taken as "or", because a letter follows them.
    const auto end = m_pos + word.size();
    if (end > m_text.size() || QStringView(m_text).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
      return false;
    if (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_')) return false;
    m_pos = end;
    return true;
  }
  [[nodiscard]] bool Symbol(QChar c) {
    SkipBlanks();
    if (m_pos >= m_text.size() || m_text[m_pos] != c) return false;
    ++m_pos;
    return true;
  }
  // '...' with '' standing for one quote inside.
  [[nodiscard]] bool Quoted(QString& value) {
    SkipBlanks();
    if (m_pos >= m_text.size() || m_text[m_pos] != u'\'') return false;
    value.clear();
    // Example: 'it''s' gives it's. Text that ends before the closing quote fails.
    for (++m_pos; m_pos < m_text.size(); ++m_pos) {
      if (m_text[m_pos] != u'\'') {
        value += m_text[m_pos];
      } else if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\'') {
        value += u'\'';
        ++m_pos;
      } else {
        ++m_pos;
        return true;
      }
    }
    return false;
  }

 private:
  const QString& m_text;
  qsizetype m_pos = 0;
};

LikeTerm TermFromPattern(const QString& field, QString pattern) {
  // Only one * is taken from each end, and any inside stay literal. '*Hold*' gives Contains Hold,
  // 'Hold*' StartsWith, '*Hold' EndsWith. A lone '*' leaves an empty EndsWith text, which every
  // value matches.
  const bool leading = pattern.startsWith(u'*');
  if (leading) pattern.remove(0, 1);
  const bool trailing = pattern.endsWith(u'*');
  if (trailing) pattern.chop(1);
  const LikeMatch match = leading && trailing ? LikeMatch::Contains
                          : leading           ? LikeMatch::EndsWith
                          : trailing          ? LikeMatch::StartsWith
                                              : LikeMatch::Equals;
  return {field, pattern, match};
}

}  // namespace

bool LikeTerm::Matches(const QString& value) const {
  switch (match) {
    case LikeMatch::Equals: return value.compare(text, Qt::CaseInsensitive) == 0;
    case LikeMatch::StartsWith: return value.startsWith(text, Qt::CaseInsensitive);
    case LikeMatch::EndsWith: return value.endsWith(text, Qt::CaseInsensitive);
    case LikeMatch::Contains: return value.contains(text, Qt::CaseInsensitive);
  }
  return false;
}

// filter is replaced only on success, so a failed parse leaves the caller's filter untouched and
// sets error. An empty text fails at once for want of a field name.
bool RecordFilter::Parse(const QString& text, RecordFilter& filter, QString& error) {
  FilterScanner scan(text);
  RecordFilter parsed;
  do {
    QString field;
    QString pattern;
    if (!scan.Name(field)) {
      error = QStringLiteral("A field name is missing in the filter.");
      return false;
    }
    const bool like = scan.Keyword(QLatin1StringView("like"));
    if (!like && !scan.Symbol(u'=')) {
      error = QStringLiteral("The filter compares field %1 with neither \"like\" nor \"=\".").arg(field);
      return false;
    }
    if (!scan.Quoted(pattern)) {
      error = QStringLiteral("The filter value for field %1 is not a complete quoted text.").arg(field);
      return false;
    }
    // With =, the pattern is compared whole, so any * in it is literal.
    parsed.terms.push_back(like ? TermFromPattern(field, pattern) : LikeTerm{field, pattern, LikeMatch::Equals});
  } while (scan.Keyword(QLatin1StringView("or")));
  // Any text left after the last comparison, such as a second operator like and, is an error.
  if (!scan.AtEnd()) {
    error = QStringLiteral("The filter has text after its last comparison; only \"or\" joins comparisons.");
    return false;
  }
  filter = std::move(parsed);
  return true;
}

}  // namespace gantry
