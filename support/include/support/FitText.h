#pragma once
// The windows' layouts give every caption a fixed width in twips, drawn for a narrow face. The faces found here
// are often wider, so a caption that would be cut at its fixed width gets a narrower or smaller font instead;
// places and sizes stay exactly as laid out.
#include <QFont>

class QLineEdit;
class QString;
class QWidget;

namespace gantry {

// The font in which `text` fits `available` pixels: `font` itself when the text fits it, else `font` narrowed,
// then shrunk a quarter point at a time (never below 6 points).
[[nodiscard]] QFont FittedFont(QFont font, const QString& text, int available);

// Narrows, then shrinks, `widget`'s font until `text` fits `available` pixels (never below 6 points).
void FitFontToWidth(QWidget& widget, const QString& text, int available);

// Applies FitFontToWidth to the caption of every label and check box below `root`.
void FitCaptionsToWidths(QWidget& root);

// Gives the captions of every label and check box below `root` one font size (and width), the largest at which
// each caption that `root` shows fits, so that captions side by side look even.
void FitCaptionsEvenly(QWidget& root);

// Fits a text box's font to `sample`, the longest entry it is meant for (a ZIP code, say).
void FitEntryToWidth(QLineEdit& edit, const QString& sample);

}  // namespace gantry
