// QSettings' INI text rules for the top-level keys; see IniText.h.
#include "IniText.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>

namespace gantry::ini {
namespace {

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The character a one-letter escape stands for; 0 when it is not one.
char SimpleEscape(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '"': case '?': case '\'': case '\\': return c;
    default: return 0;
  }
}

struct Line {
  qsizetype start = 0;
  qsizetype length = 0;
  qsizetype equals = -1;  // the first "=" outside quotes, from the start of the text
};

// The next line from `pos`: a line break inside quotes, or escaped by a backslash, continues it; a ";" outside
// quotes ends it, and one at its start makes the rest of that line a comment.
bool NextLine(QByteArrayView text, qsizetype& pos, Line& line) {
  const qsizetype size = text.size();
  qsizetype start = pos;
  while (start < size && IsLineSpace(text[start])) ++start;
  bool inQuotes = false;
  line.equals = -1;
  qsizetype i = start;
  while (i < size) {
    const char c = text[i++];
    if (c == '=') {
      if (!inQuotes && line.equals < 0) line.equals = i - 1;
    } else if (c == '\n' || c == '\r') {
      if (i == start + 1) {
        ++start;
      } else if (!inQuotes) {
        --i;
        break;
      }
    } else if (c == '\\') {
      if (i < size) {
        const char escaped = text[i++];
        if (i < size && ((escaped == '\n' && text[i] == '\r') || (escaped == '\r' && text[i] == '\n'))) ++i;
      }
    } else if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ';') {
      if (i == start + 1) {
        while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
        while (i < size && IsLineSpace(text[i])) ++i;
        start = i;
      } else if (!inQuotes) {
        --i;
        break;
      }
    }
  }
  pos = i;
  line.start = start;
  line.length = i - start;
  return line.length > 0;
}

// A key: "\" stands for "/", "%XX" and "%UXXXX" for a character.
QString UnescapeKey(QByteArrayView key) {
  const QString decoded = QString::fromUtf8(key);
  QString result;
  for (qsizetype i = 0; i < decoded.size();) {
    const QChar c = decoded[i];
    if (c == u'\\') {
      result += u'/';
      ++i;
      continue;
    }
    if (c != u'%' || i == decoded.size() - 1) {
      result += c;
      ++i;
      continue;
    }
    const bool wide = decoded[i + 1] == u'U';
    const qsizetype first = i + (wide ? 2 : 1);
    const qsizetype digits = wide ? 4 : 2;
    bool ok = false;
    const ushort code = first + digits <= decoded.size()
                            ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                            : ushort{0};
    if (!ok) {
      result += u'%';
      ++i;
      continue;
    }
    result += QChar(code);
    i = first + digits;
  }
  return result;
}

void ChopBlanks(QString& text, qsizetype limit) {
  while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
}

// A value: blanks around it go unless quoted, escapes are replaced, an unquoted "," splits it into a list.
// True when it is a list (its items in `list`), else the text is in `text`.
bool UnescapeValue(QByteArrayView value, QString& text, QStringList& list) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const qsizetype size = value.size();
  qsizetype i = 0;
  bool isList = false;
  bool inQuotes = false;
  bool quoted = false;
  bool chopAtEnd = true;  // an escape that runs to the very end keeps the blanks before it
  const auto skipBlanks = [&] {
    while (i < size && IsBlank(value[i])) ++i;
  };
  skipBlanks();
  qsizetype chopLimit = 0;  // blanks before this point (escaped or quoted) are never chopped
  while (i < size) {
    const char c = value[i];
    if (c == '\\') {
      if (++i >= size) {
        chopAtEnd = false;
        break;
      }
      const char escaped = value[i++];
      if (const char plain = SimpleEscape(escaped)) {
        text += QLatin1Char(plain);
      } else if (escaped == 'x' || DigitValue(escaped, 8) >= 0) {
        const int base = escaped == 'x' ? 16 : 8;
        if (base == 16 && i >= size) {
          chopAtEnd = false;
          break;
        }
        if (base == 16 && DigitValue(value[i], 16) < 0) {  // "\x" without a digit is dropped
          chopLimit = text.size();
          continue;
        }
        char16_t code = base == 8 ? static_cast<char16_t>(escaped - '0') : 0;
        for (int digit = 0; i < size && (digit = DigitValue(value[i], base)) >= 0; ++i)
          code = static_cast<char16_t>(code * base + digit);
        text += QChar(code);
        if (i >= size) {
          chopAtEnd = false;
          break;
        }
      } else if (escaped == '\n' || escaped == '\r') {  // a continued line
        if (i < size && (value[i] == '\n' || value[i] == '\r') && value[i] != escaped) ++i;
      }  // any other escaped character is dropped
      chopLimit = text.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) {
        skipBlanks();
        chopLimit = text.size();
      }
    } else if (c == ',' && !inQuotes) {
      if (!quoted) ChopBlanks(text, chopLimit);
      isList = true;
      list.append(text);
      text.clear();
      quoted = false;
      ++i;
      skipBlanks();
      chopLimit = 0;
    } else {
      qsizetype end = i + 1;
      while (end < size && value[end] != '\\' && value[end] != '"' && value[end] != ',') ++end;
      text += utf8(value.sliced(i, end - i));
      i = end;
    }
  }
  if (chopAtEnd && !quoted) ChopBlanks(text, chopLimit);
  if (isList) list.append(text);
  return isList;
}

// How many arguments "@Rect(1 2 3 4)" and its kind hold, counted from the "(" at `open`.
qsizetype ArgumentCount(const QString& form, qsizetype open) {
  qsizetype count = 0;
  for (qsizetype i = open + 1; i < form.size(); ++i)
    if (form[i] == u' ' || form[i] == u')') ++count;
  return count;
}

// A value's "@" forms, as QSettings turns them into a variant and the variant into text.
QString TextOfForm(const QString& value) {
  if (!value.startsWith(u'@')) return value;
  if (value.endsWith(u')')) {
    if (value.startsWith(QLatin1String("@ByteArray(")))
      return QString::fromUtf8(QStringView(value).sliced(11).chopped(1).toLatin1());
    if (value.startsWith(QLatin1String("@String("))) return value.sliced(8).chopped(1);
    const bool dateTime = value.startsWith(QLatin1String("@DateTime("));
    if (dateTime || value.startsWith(QLatin1String("@Variant("))) {
      QByteArray bytes = QStringView(value).sliced(dateTime ? 10 : 9).toLatin1();
      QDataStream stream(&bytes, QIODevice::ReadOnly);
      stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
      QVariant variant;
      stream >> variant;
      return variant.toString();
    }
    if ((value.startsWith(QLatin1String("@Rect(")) && ArgumentCount(value, 5) == 4) ||
        (value.startsWith(QLatin1String("@Size(")) && ArgumentCount(value, 5) == 2) ||
        (value.startsWith(QLatin1String("@Point(")) && ArgumentCount(value, 6) == 2) ||
        value == QLatin1String("@Invalid()")) {
      return {};  // a geometry or no value: no text
    }
  }
  return value.startsWith(QLatin1String("@@")) ? value.sliced(1) : value;
}

void EscapeKey(const QString& key, QByteArray& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const QChar qc : key) {
    const char16_t c = qc.unicode();
    if (c == u'/') {
      out += '\\';
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-' || c == u'.') {
      out += static_cast<char>(c);
    } else if (c <= 0xFF) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += "%U";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
}

// A text value as QSettings writes it: "@" doubled at its start, control characters escaped, the rest in UTF-8,
// and the whole quoted when it holds ";", "," or "=" or starts or ends with a blank.
void EscapeValue(const QString& value, QByteArray& out) {
  QString text = value;
  if (text.contains(QChar::Null)) text = QStringLiteral("@String(") + text + u')';
  else if (text.startsWith(u'@')) text.prepend(u'@');
  QStringEncoder toUtf8(QStringEncoder::Utf8);
  const qsizetype start = out.size();
  bool needsQuotes = false;
  bool escapeNextIfHex = false;  // a hex digit after "\0" or "\xNN" would continue that escape
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == u';' || c == u',' || c == u'=') needsQuotes = true;
    if (escapeNextIfHex && c < 0x80 && DigitValue(static_cast<char>(c), 16) >= 0) {
      out += "\\x" + QByteArray::number(c, 16);
      continue;
    }
    escapeNextIfHex = false;
    const char letter = c == u'\a' ? 'a' : c == u'\b' ? 'b' : c == u'\f' ? 'f' : c == u'\n' ? 'n' : c == u'\r' ? 'r'
                        : c == u'\t' ? 't' : c == u'\v' ? 'v' : c == u'"' ? '"' : c == u'\\' ? '\\' : 0;
    if (c == 0) {
      out += "\\0";
      escapeNextIfHex = true;
    } else if (letter != 0) {
      out += '\\';
      out += letter;
    } else if (c <= 0x1F) {
      out += "\\x" + QByteArray::number(c, 16);
      escapeNextIfHex = true;
    } else {
      out += toUtf8(QStringView(&qc, 1));
    }
  }
  if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
    out.insert(start, '"');
    out += '"';
  }
}

// The keys of one top-level section's lines.
void ReadKeys(QByteArrayView section, QHash<QString, QString>& values) {
  qsizetype pos = 0;
  Line line;
  while (NextLine(section, pos, line)) {
    if (line.equals < 0) continue;
    const QByteArrayView content = section.sliced(line.start, line.length);
    const qsizetype equals = line.equals - line.start;
    QString value;
    QStringList list;
    // A list has no text, as QVariant(QStringList).toString() has none.
    const bool isList = UnescapeValue(content.sliced(equals + 1), value, list);
    values.insert(UnescapeKey(content.first(equals).trimmed()), isList ? QString() : TextOfForm(value));
  }
}

}  // namespace

// As QSettings does, the sections are found first, past a byte order mark, and then each top-level one is read on
// its own; the lines before the first section are read from the very start, byte order mark included.
bool ReadTopLevel(QByteArrayView text, QHash<QString, QString>& values) {
  bool ok = true;
  bool topLevel = true;  // keys before any section are top-level keys too
  qsizetype sectionStart = 0;
  qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  Line line;
  while (NextLine(text, pos, line)) {
    const QByteArrayView content = text.sliced(line.start, line.length);
    if (!content.startsWith('[')) continue;
    if (topLevel) ReadKeys(text.sliced(sectionStart, line.start - sectionStart), values);
    qsizetype close = content.indexOf(']');
    if (close < 0) {
      ok = false;
      close = content.size();
    }
    topLevel = content.first(close).sliced(1).trimmed().toByteArray().toLower() == "general";
    sectionStart = pos;
  }
  if (topLevel) ReadKeys(text.sliced(sectionStart), values);
  return ok;
}

QByteArray WriteGeneral(const std::vector<std::pair<QString, QString>>& values) {
  QByteArray out = "[General]\n";
  for (const auto& [key, value] : values) {
    EscapeKey(key, out);
    out += '=';
    EscapeValue(value, out);
    out += '\n';
  }
  return out;
}

}  // namespace gantry::ini
