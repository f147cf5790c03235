// Conversions between VARIANT types, with the rules of the platform's standard conversion: integers round
// half to even from fractions, texts parse as numbers, BOOL true is -1, and a value that does not fit is an
// overflow rather than a wrapped number.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "gantry/CodePage.h"
#include "gantry/Dispatch.h"
#include "gantry/Variant.h"

namespace gantry {
namespace {

// A 128-bit integer holds the 96-bit decimal mantissa with room left for the multiply-by-10 steps
// below.
__extension__ typedef unsigned __int128 U128;

constexpr U128 kDecimalMax = (U128{1} << 96) - 1;

// hi supplies the bits above 64 and lo the low 64.
U128 Mantissa(const Decimal& d) { return (U128{d.hi} << 64) | d.lo; }

Decimal MakeDecimal(U128 mantissa, std::uint8_t scale, bool negative) {
  Decimal d;
  d.scale = scale;
  // A zero mantissa is always stored as positive, so negative zero never appears.
  d.negative = negative && mantissa != 0;
  d.hi = static_cast<std::uint32_t>(mantissa >> 64);
  d.lo = static_cast<std::uint64_t>(mantissa);
  return d;
}

U128 Pow10(int n) {
  U128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

std::string U128ToText(U128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

// value = digits * 10^exponent; `digits` holds only '0'..'9'.
HResult DecimalFromDigits(bool negative, std::string digits, long exponent, Decimal& out) {
  // Leading zeros are stripped. An all-zero input gives plain zero whatever its sign or exponent.
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    out = Decimal{};
    return kSOk;
  }
  digits.erase(0, first);
  // A negative exponent becomes the scale, and a positive one is appended as zeros. More than 29
  // zeros could never fit in 29 digits, so that case fails at once.
  long scale = exponent < 0 ? -exponent : 0;
  if (exponent > 0) {
    if (exponent > 29) return kDispEOverflow;
    digits.append(static_cast<std::size_t>(exponent), '0');
  }
  // Keep at most 29 digits and a scale of at most 28, rounding the first dropped digit half up.
  bool roundUp = false;
  // Digits are dropped while the scale goes down, and only the last dropped digit decides the
  // rounding. For "123456" at scale 30, '6' and then '5' are dropped, giving "1234" at scale 28
  // with roundUp set, so m = 1235. At scale 0 nothing can be dropped, so the result is an
  // overflow.
  while (digits.size() > 29 || scale > kDecimalMaxScale) {
    if (scale == 0) return kDispEOverflow;
    roundUp = digits.back() >= '5';
    digits.pop_back();
    --scale;
    if (digits.empty()) {
      out = Decimal{};
      return kSOk;
    }
  }
  U128 m = 0;
  for (char c : digits) m = m * 10 + static_cast<unsigned>(c - '0');
  if (roundUp) ++m;
  // Rounding up, or 29 large digits, can pass 2^96 - 1, which is about 7.9e28. For example, 29
  // nines rounded up give 10^29. Each further step divides by ten with half-up rounding and lowers
  // the scale.
  while (m > kDecimalMax) {
    if (scale == 0) return kDispEOverflow;
    const bool up = m % 10 >= 5;
    m = m / 10 + (up ? 1 : 0);
    --scale;
  }
  out = MakeDecimal(m, static_cast<std::uint8_t>(scale), negative);
  return kSOk;
}

HResult DecimalFromDouble(double value, Decimal& out) {
  if (!std::isfinite(value)) return kDispEOverflow;
  // Fifteen significant digits, as the standard conversion keeps.
  char buffer[64];
  // %.14e always prints one digit, a point, 14 digits and an exponent. For 0.1 that is
  // "1.00000000000000e-01", which gives 15 digits and exponent -1 - 14 = -15, so scale 15. The
  // trim below reduces it to mantissa 1 at scale 1.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  std::string text(buffer);
  const auto e = text.find('e');
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  const long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10) - 14;
  HResult hr = DecimalFromDigits(value < 0, digits, exponent, out);
  if (Failed(hr)) return hr;
  // Drop trailing zeros of the fraction.
  U128 m = Mantissa(out);
  while (out.scale > 0 && m % 10 == 0) {
    m /= 10;
    --out.scale;
  }
  out = MakeDecimal(m, out.scale, out.negative);
  return kSOk;
}

// Rounds m / 10^scale half to even.
U128 RoundDiv(U128 m, int scale) {
  if (scale == 0) return m;
  const U128 p = Pow10(scale);
  U128 q = m / p;
  const U128 r = m % p;
  // Half to even: 25 at scale 1 gives q = 2 with remainder 5, which is exactly half, so it stays
  // 2. 35 gives 4.
  if (r * 2 > p || (r * 2 == p && (q & 1) != 0)) ++q;
  return q;
}

// The value as a whole number, rounded half to even; false when it is beyond 64 bits.
bool DecimalToInt64(const Decimal& d, std::int64_t& out) {
  const U128 q = RoundDiv(Mantissa(d), d.scale);
  // The negative side allows a magnitude one larger, because INT64_MIN has magnitude 2^63.
  if (q > static_cast<U128>(std::numeric_limits<std::int64_t>::max()) + (d.negative ? 1 : 0)) return false;
  // Computing -(q - 1) - 1 reaches INT64_MIN without negating 2^63 in int64.
  out = d.negative ? static_cast<std::int64_t>(-static_cast<std::int64_t>(q - 1) - 1) : static_cast<std::int64_t>(q);
  return true;
}

double DecimalToDouble(const Decimal& d) {
  const double v = static_cast<double>(Mantissa(d)) / std::pow(10.0, d.scale);
  return d.negative ? -v : v;
}

std::string DoubleToText(double value) {
  char buffer[64];
  // %.15G keeps up to 15 significant digits and drops trailing zeros; it switches to exponent form
  // for very large or small values, so 0.1 gives "0.1" and 1e20 gives "1E+20".
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

bool EqualsNoCase(std::u16string_view a, std::string_view b) { return MemberNameEquals(a, b); }

// The numeric kinds a source reduces to.
enum class Kind { Integer, Real, Money, Dec, Text, Empty, Other };

// Only the field that matches `kind` is set; Text keeps no value here, and its converters read the
// string from the Variant itself.
struct Number {
  Kind kind = Kind::Other;
  std::int64_t integer = 0;
  double real = 0;
  Currency money;
  Decimal dec;
};

// Arrays and unlisted types classify as Other, which most converters reject with a type mismatch;
// Bool becomes -1 or 0, so it converts as an integer.
Number Classify(const Variant& v) {
  Number n;
  if (v.IsArray()) return n;
  switch (v.Type()) {
    case VarType::Empty: n.kind = Kind::Empty; break;
    case VarType::I2: n.kind = Kind::Integer; n.integer = v.I2(); break;
    case VarType::I4:
    case VarType::Int: n.kind = Kind::Integer; n.integer = v.I4(); break;
    case VarType::UI1: n.kind = Kind::Integer; n.integer = v.UI1(); break;
    case VarType::Bool: n.kind = Kind::Integer; n.integer = v.BoolValue() ? -1 : 0; break;
    case VarType::R4:
    case VarType::R8: n.kind = Kind::Real; n.real = v.R8(); break;
    case VarType::Cy: n.kind = Kind::Money; n.money = v.Cy(); break;
    case VarType::Decimal: n.kind = Kind::Dec; n.dec = v.Dec(); break;
    case VarType::Bstr: n.kind = Kind::Text; break;
    default: break;
  }
  return n;
}

// The magnitudes of Integer and Money are taken as -(x + 1) + 1 so that INT64_MIN does not
// overflow. Money carries four implied decimals, so a stored 12345 becomes 1.2345.
HResult ToDecimal(const Variant& v, const Number& n, Decimal& out) {
  switch (n.kind) {
    case Kind::Empty: out = Decimal{}; return kSOk;
    case Kind::Integer: {
      const bool neg = n.integer < 0;
      const U128 m = neg ? static_cast<U128>(-(n.integer + 1)) + 1 : static_cast<U128>(n.integer);
      out = MakeDecimal(m, 0, neg);
      return kSOk;
    }
    case Kind::Real: return DecimalFromDouble(n.real, out);
    case Kind::Money: {
      const bool neg = n.money.value < 0;
      const U128 m = neg ? static_cast<U128>(-(n.money.value + 1)) + 1 : static_cast<U128>(n.money.value);
      out = MakeDecimal(m, 4, neg);
      return kSOk;
    }
    case Kind::Dec: out = n.dec; return kSOk;
    case Kind::Text: return DecimalFromText(Utf16ToUtf8(v.Str().View()), out);
    default: return kDispETypeMismatch;
  }
}

// Reals are rounded by nearbyint in the current rounding mode, which by default is half to even,
// so 2.5 gives 2. Text and money go through Decimal and round half to even. The last line enforces
// [low, high]: "300" converted to UI1 is an overflow.
HResult ToInteger(const Variant& v, const Number& n, std::int64_t low, std::int64_t high, std::int64_t& out) {
  switch (n.kind) {
    case Kind::Empty: out = 0; break;
    case Kind::Integer: out = n.integer; break;
    case Kind::Real: {
      if (!std::isfinite(n.real)) return kDispEOverflow;
      const double r = std::nearbyint(n.real);
      // Rejects far-out doubles before the cast to int64. The exact bounds are then checked at the
      // end.
      if (r < static_cast<double>(low) - 0.5 || r > static_cast<double>(high) + 0.5) return kDispEOverflow;
      out = static_cast<std::int64_t>(r);
      break;
    }
    default: {
      Decimal d;
      const HResult hr = ToDecimal(v, n, d);
      if (Failed(hr)) return hr;
      if (!DecimalToInt64(d, out)) return kDispEOverflow;
      break;
    }
  }
  return (out < low || out > high) ? kDispEOverflow : kSOk;
}

HResult ToDouble(const Variant& v, const Number& n, double& out) {
  switch (n.kind) {
    case Kind::Empty: out = 0; return kSOk;
    case Kind::Integer: out = static_cast<double>(n.integer); return kSOk;
    case Kind::Real: out = n.real; return kSOk;
    case Kind::Money: out = static_cast<double>(n.money.value) / 10000.0; return kSOk;
    default: {
      Decimal d;
      const HResult hr = ToDecimal(v, n, d);
      if (Failed(hr)) return hr;
      out = DecimalToDouble(d);
      return kSOk;
    }
  }
}

// Money and decimal text has trailing fraction zeros trimmed: a stored 12500 is 1.2500 and prints
// "1.25". ToDecimal cannot fail for these two kinds, so its result is ignored.
HResult ToText(const Variant& v, const Number& n, std::u16string& out) {
  switch (n.kind) {
    case Kind::Empty: out.clear(); return kSOk;
    case Kind::Text: out = v.Str().Text(); return kSOk;
    case Kind::Integer:
      if (v.Type() == VarType::Bool) {
        out = v.BoolValue() ? u"True" : u"False";
      } else {
        out = Utf8ToUtf16(std::to_string(n.integer));
      }
      return kSOk;
    case Kind::Real: out = Utf8ToUtf16(DoubleToText(n.real)); return kSOk;
    case Kind::Money:
    case Kind::Dec: {
      Decimal d;
      (void)ToDecimal(v, n, d);
      U128 m = Mantissa(d);
      while (d.scale > 0 && m % 10 == 0) {
        m /= 10;
        --d.scale;
      }
      out = Utf8ToUtf16(DecimalToText(MakeDecimal(m, d.scale, d.negative)));
      return kSOk;
    }
    default: return kDispETypeMismatch;
  }
}

// Text matches "true" or "false" first and otherwise parses as a number. Empty gives false, any
// nonzero value gives true, and Other kinds fail with a type mismatch.
HResult ToBool(const Variant& v, const Number& n, bool& out) {
  if (n.kind == Kind::Text) {
    const std::u16string_view text = v.Str().View();
    if (EqualsNoCase(text, "true")) { out = true; return kSOk; }
    if (EqualsNoCase(text, "false")) { out = false; return kSOk; }
  }
  if (n.kind == Kind::Real) {
    out = n.real != 0;
    return kSOk;
  }
  Decimal d;
  const HResult hr = ToDecimal(v, n, d);
  if (Failed(hr)) return hr;
  out = Mantissa(d) != 0;
  return kSOk;
}

}  // namespace

std::string DecimalToText(const Decimal& value) {
  std::string digits = U128ToText(Mantissa(value));
  if (value.scale > 0) {
    // Zero padding ensures at least one digit before the point: mantissa 5 at scale 3 becomes
    // "0005" and then "0.005".
    if (digits.size() <= value.scale) digits.insert(0, value.scale + 1 - digits.size(), '0');
    digits.insert(digits.size() - value.scale, ".");
  }
  return (value.negative && Mantissa(value) != 0) ? "-" + digits : digits;
}

// Accepts surrounding spaces or tabs, an optional sign, digits with at most one point, and an
// optional exponent. "-1.5e2" gives digits "15" and exponent -1 + 2 = 1, so 150. ".", "1e" and
// "1x" are type mismatches, and a second point fails at the exponent test.
HResult DecimalFromText(std::string_view text, Decimal& out) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string digits;
  long exponent = 0;
  bool point = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      if (point) --exponent;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return kDispETypeMismatch;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return kDispETypeMismatch;
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i == text.size()) return kDispETypeMismatch;
    long e = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return kDispETypeMismatch;
      // Accumulation stops once e reaches 100000, so any length of exponent stays within long.
      // Such exponents then overflow, or drop every digit to zero, in DecimalFromDigits.
      if (e < 100000) e = e * 10 + (text[i] - '0');
    }
    exponent += expNegative ? -e : e;
  }
  return DecimalFromDigits(negative, std::move(digits), exponent, out);
}

// By-reference sources are followed first, and conversion to Variant returns a plain copy of the
// referenced value. Arrays, and references still unresolved after Deref, are type mismatches. A
// source already of the target type is copied, except Empty.
HResult Variant::ChangeType(VarType to, Variant& out) const {
  const Variant& v = Deref();
  if (to == VarType::Variant) {
    out = v;
    return kSOk;
  }
  if (v.IsArray() || v.IsByRef()) return kDispETypeMismatch;
  if (v.Type() == to && to != VarType::Empty) {
    out = v;
    return kSOk;
  }
  const Number n = Classify(v);
  HResult hr = kSOk;
  switch (to) {
    case VarType::Empty: out = Variant(); return kSOk;
    case VarType::I2:
    case VarType::I4:
    case VarType::Int:
    case VarType::UI1: {
      const std::int64_t low = to == VarType::UI1 ? 0 : to == VarType::I2 ? INT16_MIN : INT32_MIN;
      const std::int64_t high = to == VarType::UI1 ? 255 : to == VarType::I2 ? INT16_MAX : INT32_MAX;
      std::int64_t value = 0;
      hr = ToInteger(v, n, low, high, value);
      if (Failed(hr)) return hr;
      if (to == VarType::I2) out = Variant(static_cast<std::int16_t>(value));
      else if (to == VarType::I4) out = Variant(static_cast<std::int32_t>(value));
      else if (to == VarType::Int) out = Variant::Int(static_cast<std::int32_t>(value));
      else out = Variant(static_cast<std::uint8_t>(value));
      return kSOk;
    }
    case VarType::Bool: {
      bool value = false;
      hr = ToBool(v, n, value);
      if (Succeeded(hr)) out = Variant::Bool(value);
      return hr;
    }
    case VarType::R4:
    case VarType::R8: {
      double value = 0;
      hr = ToDouble(v, n, value);
      if (Failed(hr)) return hr;
      if (to == VarType::R4) {
        if (std::fabs(value) > FLT_MAX) return kDispEOverflow;
        out = Variant(static_cast<float>(value));
      } else {
        out = Variant(value);
      }
      return kSOk;
    }
    case VarType::Cy: {
      Decimal d;
      hr = ToDecimal(v, n, d);
      if (Failed(hr)) return hr;
      // The value is scaled to four decimals, or rounded half to even down to four: 1.23456 gives
      // RoundDiv(123456, 1) = 12346, so 1.2346.
      const U128 scaled = d.scale <= 4 ? Mantissa(d) * Pow10(4 - d.scale) : RoundDiv(Mantissa(d), d.scale - 4);
      if (scaled > static_cast<U128>(INT64_MAX)) return kDispEOverflow;
      const auto value = static_cast<std::int64_t>(scaled);
      out = Variant(Currency{d.negative ? -value : value});
      return kSOk;
    }
    case VarType::Decimal: {
      Decimal d;
      hr = ToDecimal(v, n, d);
      if (Succeeded(hr)) out = Variant(d);
      return hr;
    }
    case VarType::Bstr: {
      std::u16string text;
      hr = ToText(v, n, text);
      if (Succeeded(hr)) out = Variant(BStr(std::move(text)));
      return hr;
    }
    case VarType::Unknown:
    case VarType::Dispatch:
      // Empty becomes a null object of the requested kind.
      if (v.Type() == VarType::Empty) {
        out = to == VarType::Unknown ? Variant(std::shared_ptr<IUnknownLike>()) : Variant(std::shared_ptr<IDispatchLike>());
        return kSOk;
      }
      if (v.Type() == VarType::Unknown || v.Type() == VarType::Dispatch) {
        if (to == VarType::Unknown) {
          out = Variant(v.Object());
          return kSOk;
        }
        // A null object converts to a null Dispatch, while a non-null object without the dispatch
        // interface is a type mismatch.
        auto object = std::dynamic_pointer_cast<IDispatchLike>(v.Object());
        if (!object && v.Object()) return kDispETypeMismatch;
        out = Variant(std::move(object));
        return kSOk;
      }
      return kDispETypeMismatch;
    default: return kDispETypeMismatch;
  }
}

}  // namespace gantry
