#pragma once
// Where the programs' message boxes, event-log entries and printouts go. Each has a default that talks to the
// system (a Qt message box, syslog, the default printer) and can be replaced, so tests record instead.
#include <QString>

class QWidget;

namespace gantry {

// Buttons values of the message box (the low bits of `buttons`) and the codes of the button pressed.
inline constexpr int kMbOkOnly = 0;
inline constexpr int kMbOkCancel = 1;
inline constexpr int kMbAbortRetryIgnore = 2;
inline constexpr int kMbYesNoCancel = 3;
inline constexpr int kMbYesNo = 4;
inline constexpr int kMbRetryCancel = 5;
inline constexpr int kMbCritical = 16;
inline constexpr int kMbQuestion = 32;
inline constexpr int kMbExclamation = 48;
inline constexpr int kMbInformation = 64;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Event types of the event log.
inline constexpr int kEventError = 1;

struct MessageRequest {
  QString text;  // shown as plain text, never rich text
  int buttons = kMbOkOnly;
  QString title;  // empty: the program's own name
  QString helpFile;
  int helpContext = 0;
};

class DialogSink {
 public:
  virtual ~DialogSink() = default;
  // Shows a modal box and returns the code of the button pressed (0 when nothing could be shown).
  virtual int ShowMessage(const MessageRequest& request) = 0;
};

class EventLogSink {
 public:
  virtual ~EventLogSink() = default;
  // Writes one entry; `line` is already one line.
  virtual void Write(int eventType, const QString& line) = 0;
};

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Prints the window's image; false when it could not be printed.
  virtual bool PrintWindow(QWidget& window) = 0;
};

// The sinks in use. Setting nullptr puts the default back; the caller keeps ownership of what it sets.
[[nodiscard]] DialogSink& Dialogs();
[[nodiscard]] EventLogSink& EventLog();
[[nodiscard]] PrinterSink& Printer();
void SetDialogSink(DialogSink* sink);
void SetEventLogSink(EventLogSink* sink);
void SetPrinterSink(PrinterSink* sink);

}  // namespace gantry
