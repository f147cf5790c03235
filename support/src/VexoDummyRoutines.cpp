#include "support/VexoDummyRoutines.h"

#include "support/ProgramInfo.h"
#include "support/SecretMask.h"
#include "support/WebToolsSettings.h"

#include <QCursor>
#include <QGuiApplication>

namespace gantry {
namespace {

constexpr int kStartYear = 2003;

// Gives "executable/number/description", the head shared by the box text and the log line.
QString ReportHead(const HandlerError& err) {
  return ProgramInfo::ExecutableName() + u'/' + QString::number(err.Number()) + u'/' + err.Description();
}

// An event-log entry stays on one line: each line break (CR LF, CR or LF) and other control character
// becomes a blank.
QString OneLine(QString text) {
  // CR LF is replaced first, so that it becomes one blank and not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
  return text;
}

// Any value not listed gives the arrow.
Qt::CursorShape ShapeFor(int pointer) {
  switch (pointer) {
    case kPointerHourglass: return Qt::WaitCursor;
    case 13: return Qt::BusyCursor;
    case 3: return Qt::IBeamCursor;
    case 2: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
  }
}

// Holds the last value asked for, even when there is no GUI to show it.
int g_pointer = kPointerDefault;
// True while one override cursor of ours is on Qt's stack, so that it is restored exactly once.
bool g_cursorOverridden = false;

}  // namespace

QString ErrorReportBoxText(const HandlerError& err, const QString& message) {
  // Masking runs on the joined text, so a secret is hidden wherever it appears.
  return MaskSecrets(ReportHead(err) + QStringLiteral("\r\n") + message);
}

QString ErrorReportLogLine(const HandlerError& err, const QString& message) {
  return MaskSecrets(OneLine(ReportHead(err) + u'/' + message));
}

// Always returns false. The box is shown only when `show` is set, but the log line is always
// written.
bool ReportError(const HandlerError& err, const QString& message, bool show) {
  if (show) {
    MessageRequest request;
    request.text = ErrorReportBoxText(err, message);
    request.buttons = kMbOkOnly;
    (void)Dialogs().ShowMessage(request);
  }
  EventLog().Write(kEventError, ErrorReportLogLine(err, message));
  return false;
}

int VexoBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int helpContext) {
  EnterProcedure("VexoBox");
  MessageRequest request;
  request.text = prompt;
  request.buttons = buttons;
  // The title constant stands for the executable's name; any other title is used as given.
  request.title = title == QLatin1String(kExecutableNameTitle) ? ProgramInfo::ExecutableName() : title;
  request.helpFile = helpFile;
  request.helpContext = helpContext;
  const int pressed = Dialogs().ShowMessage(request);
  LeaveProcedure("VexoBox");
  return pressed;
}

void SetScreenPointer(int value) {
  g_pointer = value;
  // The value is kept before this check, so ScreenPointer reports it even without a GUI
  // application.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (value == kPointerDefault) {
    if (g_cursorOverridden) QGuiApplication::restoreOverrideCursor();
    g_cursorOverridden = false;
  } else if (g_cursorOverridden) {
    // Changing the top override, rather than pushing another, keeps our part of Qt's cursor stack
    // one deep.
    QGuiApplication::changeOverrideCursor(QCursor(ShapeFor(value)));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(ShapeFor(value)));
    g_cursorOverridden = true;
  }
}

int ScreenPointer() { return g_pointer; }

void SetDelayIndicator() {
  EnterProcedure("SetDelayIndicator");
  SetScreenPointer(kPointerHourglass);
  LeaveProcedure("SetDelayIndicator");
}

void ClearDelayIndicator() {
  EnterProcedure("ClearDelayIndicator");
  SetScreenPointer(kPointerDefault);
  LeaveProcedure("ClearDelayIndicator");
}

// Trims blanks only from both ends, then counts two bytes per UTF-16 unit: "  ab " gives 4, and an
// empty or all-blank text gives 0.
int VexoLenB(const QString& text) {
  EnterProcedure("VexoLenB");
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first] == u' ') ++first;
  while (last > first && text[last - 1] == u' ') --last;
  LeaveProcedure("VexoLenB");
  return static_cast<int>((last - first) * 2);
}

QString EscapeQuotes(const QString& text) {
  QString escaped = text;
  // Doubles each single quote: O'Neil becomes O''Neil.
  escaped.replace(u'\'', QStringLiteral("''"));
  return escaped;
}

bool UpdateStatus(const QString& status, bool flag) {
  EnterProcedure("UpdateStatus");
  (void)status;
  (void)flag;
  LeaveProcedure("UpdateStatus");
  return true;
}

QString CopyrightFor(const QDate& today) {
  // The year is padded to four digits with zeros.
  return QStringLiteral("Copyright (c) %1-%2 %3. All rights reserved.")
      .arg(kStartYear)
      .arg(today.year(), 4, 10, QLatin1Char('0'))
      .arg(ProgramInfo::CompanyName());
}

QString Copyright() {
  EnterProcedure("Copyright");
  QString notice = CopyrightFor(QDate::currentDate());
  LeaveProcedure("Copyright");
  return notice;
}

QString WebSiteHost() {
  WebToolsSettings settings;
  // Any load failure, refusal or bad value gives an empty host.
  if (settings.Load() != 0) return {};
  return settings.WebSiteHost();
}

QString HttpsPrefix() { return QStringLiteral("https://"); }

bool DiagnosticMode() { return false; }

void EnterProcedure(const char* name) { (void)name; }
void LeaveProcedure(const char* name) { (void)name; }

}  // namespace gantry
