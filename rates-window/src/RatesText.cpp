/*
 * Implements the shared text rules with hand-written scanners rather than locale-aware parsing, so
 * "." is always the decimal point and "," only groups digits. IsNumericText checks a whole text,
 * LeadingValue compacts a text and converts its longest numeric prefix with from_chars, and
 * NumberText formats with to_chars; the rest trim, pad and remove fixed substrings.
 */
#include "rateswindow/RatesText.h"

#include <charconv>
#include <string>

namespace gantry {
namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads digits starting at `pos`; returns how many.
qsizetype SkipDigits(const QString& t, qsizetype& pos) {
  const qsizetype start = pos;
  while (pos < t.size() && IsDigit(t[pos])) ++pos;
  return pos - start;
}

// Integer part: plain digits, or 1 to 3 digits followed by ",ddd" groups.
qsizetype SkipIntegerPart(const QString& t, qsizetype& pos) {
  // Grouping applies only after one to three leading digits. "1,234,567" gives 7 digits and ends
  // after the last group. In "1,2345" the group is refused because a fourth digit follows, so the
  // scan stops at the comma and IsNumericText returns false.
  qsizetype digits = SkipDigits(t, pos);
  if (digits == 0 || digits > 3) return digits;
  while (pos + 4 <= t.size() && t[pos] == u',' && IsDigit(t[pos + 1]) && IsDigit(t[pos + 2]) &&
         IsDigit(t[pos + 3]) && (pos + 4 == t.size() || !IsDigit(t[pos + 4]))) {
    pos += 4;
    digits += 3;
  }
  return digits;
}

void SkipBlanks(const QString& t, qsizetype& pos) {
  while (pos < t.size() && t[pos] == u' ') ++pos;
}

}  // namespace

bool IsNumericText(const QString& text) {
  qsizetype pos = 0;
  SkipBlanks(text, pos);
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) ++pos;
  qsizetype digits = SkipIntegerPart(text, pos);
  if (pos < text.size() && text[pos] == u'.') {
    ++pos;
    digits += SkipDigits(text, pos);
  }
  // At least one digit is needed in the integer or fraction part: "5." and ".5" pass, while "+",
  // "." and "" fail.
  if (digits == 0) return false;
  if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) ++pos;
    // An exponent marker must be followed by digits: "1e" and "1e+" fail.
    if (SkipDigits(text, pos) == 0) return false;
  }
  SkipBlanks(text, pos);
  return pos == text.size();
}

double LeadingValue(const QString& text) {
  std::string compact;
  compact.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) {
    // Blanks inside the number are dropped too: "- 1 2.5e3" compacts to "-12.5e3" and gives
    // -12500.
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c.unicode() > 0x7f) break;  // no number goes on past a non-ASCII character
    compact.push_back(static_cast<char>(c.unicode()));
  }
  // The longest prefix of the form [sign] digits [. digits] [e [sign] digits].
  std::size_t pos = 0;
  const auto digitsAt = [&](std::size_t& p) {
    const std::size_t start = p;
    while (p < compact.size() && compact[p] >= '0' && compact[p] <= '9') ++p;
    return p - start;
  };
  bool negative = false;
  // The sign is taken off here and applied at the end, because from_chars does not accept a
  // leading '+'.
  if (pos < compact.size() && (compact[pos] == '+' || compact[pos] == '-')) negative = compact[pos++] == '-';
  const std::size_t mantissaStart = pos;
  std::size_t digits = digitsAt(pos);
  if (pos < compact.size() && compact[pos] == '.') {
    ++pos;
    digits += digitsAt(pos);
  }
  // A text without a leading number, such as "abc" or ".", gives 0.
  if (digits == 0) return 0.0;
  std::size_t end = pos;
  if (pos < compact.size() && (compact[pos] == 'e' || compact[pos] == 'E')) {
    std::size_t p = pos + 1;
    if (p < compact.size() && (compact[p] == '+' || compact[p] == '-')) ++p;
    // The exponent counts only when it has digits: "2e" and "2e-" give 2.
    if (digitsAt(p) > 0) end = p;
  }
  double value = 0.0;
  const auto result = std::from_chars(compact.data() + mantissaStart, compact.data() + end, value);
  // A value too large or too small to hold gives 0 rather than a clamped value.
  if (result.ec == std::errc::result_out_of_range) return 0.0;
  return negative ? -value : value;
}

QString NumberText(double value) {
  char buffer[64];
  // The general format with precision 15 drops trailing zeros: 2.50 gives "2.5" and 0.1 + 0.2
  // gives "0.3".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  if (result.ec != std::errc()) return QStringLiteral("0");
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Because truncation is off, "2.5" becomes "   2.5" while "1234.56" stays seven characters.
QString RightAlign6(const QString& text) { return text.rightJustified(6, u' ', false); }

QString RemoveEscapedMarks(const QString& description) {
  QString d = description;
  // Each removal takes out every occurrence, and the removals run in this order.
  d.remove(QStringLiteral("&amp;lt;sup&amp;gt;&amp;amp;reg;&amp;lt;/sup&amp;gt;"), Qt::CaseSensitive);
  d.remove(QStringLiteral("&lt;sup&gt;&amp;reg;&lt;/sup&gt;"), Qt::CaseSensitive);
  d.remove(QStringLiteral("&lt;sup&gt;&amp;trade;&lt;/sup&gt;"), Qt::CaseSensitive);
  return d;
}

QString RemoveNumericMarks(const QString& description) {
  QString d = description;
  // These two removals ignore letter case.
  d.remove(QStringLiteral("&lt;sup&gt;&#8482;&lt;/sup&gt;"), Qt::CaseInsensitive);
  d.remove(QStringLiteral("&lt;sup&gt;&#174;&lt;/sup&gt;"), Qt::CaseInsensitive);
  return d;
}

QString CleanServiceDescription(const QString& description) {
  return RemoveNumericMarks(RemoveEscapedMarks(description));
}

namespace {
// Only the exact text "0.00" counts as no price; "0" or "0.0" is shown as a price.
bool NoPrice(const QString& price) { return price.isEmpty() || price == u"0.00"; }
}  // namespace

QString RetailColumn(const QString& listPrice) {
  // "n/a" is returned unpadded, unlike a real price.
  return NoPrice(listPrice) ? QStringLiteral("n/a") : RightAlign6(listPrice);
}

QString CommercialColumn(const QString& commercialPrice, const QString& listPrice) {
  // The fallback list price is padded even when it is itself empty (six blanks) or "0.00".
  return RightAlign6(NoPrice(commercialPrice) ? listPrice : commercialPrice);
}

}  // namespace gantry

namespace gantry {

// Only spaces are removed; tabs and line breaks at the ends stay.
QString TrimBlanks(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text[start] == u' ') ++start;
  while (end > start && text[end - 1] == u' ') --end;
  return text.mid(start, end - start);
}

QString WeightText(const QString& pounds, const QString& ounces) {
  // For example, " 2 " and "8" give "2 lbs 8 oz", and two empty texts give " lbs  oz".
  return TrimBlanks(pounds) + QStringLiteral(" lbs ") + TrimBlanks(ounces) + QStringLiteral(" oz");
}

}  // namespace gantry
