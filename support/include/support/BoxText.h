#pragma once
// The text a program puts into a one-line text box.
class QLineEdit;
class QString;

namespace gantry {

// Sets `box`'s text with the caret at its start, as a text box the program fills shows it: from its first
// character, even when the text is wider than the box. (QLineEdit::setText leaves the caret at the end, which
// scrolls a long text so that only its tail shows.)
void SetBoxText(QLineEdit& box, const QString& text);

}  // namespace gantry
