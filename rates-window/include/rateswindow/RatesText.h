#pragma once
// Text rules the two rates windows share: the number test of the input checks, the leading-number value of a
// text, the six-character price column and the cleaning of the service descriptions the postal service sends.
#include <QString>

namespace gantry {

// True when the whole text is one number: optional blanks, optional sign, digits (optionally grouped by ","
// in threes), optional "." fraction, optional exponent, optional blanks, at least one digit. "." is always the
// decimal point, whatever the user's locale says.
[[nodiscard]] bool IsNumericText(const QString& text);

// The value of the number at the start of `text` (sign, digits, ".", exponent), with blanks, tabs and line
// breaks anywhere in it skipped; 0 when the text does not begin with a number.
[[nodiscard]] double LeadingValue(const QString& text);

// A double as the recordset's text fields hold it: up to 15 significant digits, "." as decimal point, no
// trailing zeros ("2", "2.5", "0").
[[nodiscard]] QString NumberText(double value);

// `text` right-aligned in six characters, padded with blanks on the left; longer texts stay whole.
[[nodiscard]] QString RightAlign6(const QString& text);

// The service description with the markers the postal service puts around its trade marks removed: three
// case-exact removals first, then the numeric-reference forms in any letter case.
[[nodiscard]] QString CleanServiceDescription(const QString& description);

// The first three removals alone (case-exact); the international window tests for an empty name between them
// and the last two.
[[nodiscard]] QString RemoveEscapedMarks(const QString& description);
[[nodiscard]] QString RemoveNumericMarks(const QString& description);

// The price columns of one service: list price, or "n/a" when it is empty or "0.00"; commercial price, else
// the list price, right-aligned.
[[nodiscard]] QString RetailColumn(const QString& listPrice);
[[nodiscard]] QString CommercialColumn(const QString& commercialPrice, const QString& listPrice);

}  // namespace gantry

namespace gantry {

// The text with the blanks (spaces only) at both ends removed.
[[nodiscard]] QString TrimBlanks(const QString& text);
// The weight text the rates control reads: trimmed pounds, " lbs ", trimmed ounces, " oz".
[[nodiscard]] QString WeightText(const QString& pounds, const QString& ounces);

}  // namespace gantry
