#pragma once
// The support routines the three programs share: the error report, the message box for input errors, the
// busy pointer, the byte length of a trimmed text, quoting for a filter text, the caption notice and the
// parts of the web-site link. The routines keep no state of their own.
#include "support/HandlerError.h"
#include "support/Sinks.h"

#include <QDate>
#include <QString>

namespace gantry {

// The title that stands for the executable's name in VexoBox.
inline constexpr char kExecutableNameTitle[] = "~@#$";

// Screen-wide pointer values.
inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerHourglass = 11;

// Shows (when `show`) a box with "<exe>/<number>/<description>\r\n<message>" and always writes the event-log
// error entry "<exe>/<number>/<description>/<message>". Returns false. Leaves `err` as it is.
bool ReportError(const HandlerError& err, const QString& message, bool show);
// The two texts of the report, as ReportError writes them (registered secrets masked).
[[nodiscard]] QString ErrorReportBoxText(const HandlerError& err, const QString& message);
[[nodiscard]] QString ErrorReportLogLine(const HandlerError& err, const QString& message);

// Shows a modal message box; the title "~@#$" becomes the executable's name. Returns the button's code.
int VexoBox(const QString& prompt, int buttons = kMbOkOnly,
            const QString& title = QString::fromLatin1(kExecutableNameTitle),
            const QString& helpFile = QString(), int helpContext = 0);

// The hourglass pointer over the whole program, and back. Both are idempotent.
void SetDelayIndicator();
void ClearDelayIndicator();
// Sets the screen-wide pointer by value (0 default, 11 hourglass, others an arrow); reads the value last set.
void SetScreenPointer(int value);
[[nodiscard]] int ScreenPointer();

// Twice the number of characters left after removing the spaces at both ends (other white space stays).
[[nodiscard]] int VexoLenB(const QString& text);
// Every "'" doubled, for a text placed between single quotes in a filter text.
[[nodiscard]] QString EscapeQuotes(const QString& text);
// A status hook; the callers set their status label themselves. Returns true.
bool UpdateStatus(const QString& status, bool flag);

// The notice that ends every window caption: the years from 2003 to this year and the rights statement.
[[nodiscard]] QString Copyright();
[[nodiscard]] QString CopyrightFor(const QDate& today);

// The maker's web-site host from the Web Tools settings (empty when none is set or the file is refused).
[[nodiscard]] QString WebSiteHost();
[[nodiscard]] QString HttpsPrefix();
// False: internal grid columns stay hidden and start-up reports go to the event log only.
[[nodiscard]] bool DiagnosticMode();

// Procedure hooks every handler calls first and last with its own name; they do nothing.
void EnterProcedure(const char* name);
void LeaveProcedure(const char* name);

}  // namespace gantry
