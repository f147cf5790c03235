/*
 * Gives the program its dialog, event-log and printer outputs through Dialogs(), EventLog() and
 * Printer(). Each accessor returns the sink last passed to the matching Set…Sink call while that
 * pointer is non-null, else a built-in default created on first use. The default dialog sink turns
 * the buttons word of a MessageRequest into a QMessageBox: its low four bits pick the button set,
 * bits 0x70 the icon and bits 8–9 the default button. The default event log writes to syslog, and
 * the default printer prints a grab of a window on the default printer. Only the pointer is
 * stored, so an installed sink must outlive its use, and passing null brings back the default.
 */
#include "support/Sinks.h"

#include "support/ProgramInfo.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <syslog.h>

#include <string>
#include <vector>

namespace gantry {
namespace {

// Pairs a Qt button with the code ShowMessage returns when that button is clicked.
struct ButtonChoice {
  QMessageBox::StandardButton button;
  int code;
};

// Unknown button sets fall back to a single OK button.
std::vector<ButtonChoice> ButtonsFor(int buttons) {
  switch (buttons & 0xF) {
    case kMbOkCancel: return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
    case kMbAbortRetryIgnore:
      return {{QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry}, {QMessageBox::Ignore, kIdIgnore}};
    case kMbYesNoCancel:
      return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
    case kMbYesNo: return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
    case kMbRetryCancel: return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
    default: return {{QMessageBox::Ok, kIdOk}};
  }
}

// Icon bits not listed here give a box without an icon.
QMessageBox::Icon IconFor(int buttons) {
  switch (buttons & 0x70) {
    case kMbCritical: return QMessageBox::Critical;
    case kMbQuestion: return QMessageBox::Question;
    case kMbExclamation: return QMessageBox::Warning;
    case kMbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

class QtDialogSink final : public DialogSink {
 public:
  int ShowMessage(const MessageRequest& request) override {
    // QMessageBox needs a widget application, so without one nothing is shown and 0 is returned.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
    QMessageBox box(QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(IconFor(request.buttons));
    box.setWindowTitle(request.title.isEmpty() ? ProgramInfo::ProductName() : request.title);
    box.setWindowModality(Qt::ApplicationModal);
    const auto choices = ButtonsFor(request.buttons);
    for (const auto& choice : choices) box.addButton(choice.button);
    const int defaultIndex = (request.buttons >> 8) & 0x3;  // 0, 256, 512: first, second, third button
    // An index past the last button is ignored and Qt's own default stays; for example, 512 with a
    // two-button set.
    if (defaultIndex < static_cast<int>(choices.size())) box.setDefaultButton(choices[defaultIndex].button);
    box.exec();
    // Buttons are matched by comparing the clicked button's pointer with each button the box
    // created.
    const auto* clicked = box.clickedButton();
    for (const auto& choice : choices)
      if (clicked == box.button(choice.button)) return choice.code;
    // Closed with Escape or the title bar: the cancel button when there is one, else the only button.
    return choices.size() == 1 ? choices.front().code : kIdCancel;
  }
};

class SyslogSink final : public EventLogSink {
 public:
  void Write(int eventType, const QString& line) override {
    // Both statics are set once, on the first write, so openlog runs once. The ident string stays
    // alive for syslog to use.
    static const std::string ident = ProgramInfo::ExecutableName().toStdString();
    static const bool opened = (openlog(ident.c_str(), LOG_PID, LOG_USER), true);
    (void)opened;
    const int priority = eventType == kEventError ? LOG_ERR : LOG_INFO;
    // The line goes through "%s" so any percent signs in it are printed, not read as a format.
    syslog(LOG_USER | priority, "%s", line.toUtf8().constData());
  }
};

class DefaultPrinterSink final : public PrinterSink {
 public:
  bool PrintWindow(QWidget& window) override {
    // Returns false at once when there is no default printer, before the window is grabbed.
    if (QPrinterInfo::defaultPrinter().isNull()) return false;
    const QPixmap image = window.grab();
    QPrinter printer(QPrinter::HighResolution);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = painter.viewport();
    QSize size = image.size();
    // Fits the image inside the page and keeps its proportions: an 800×600 grab on a 4800×7000
    // page becomes 4800×3600 at the page's top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(page.topLeft(), size), image);
    // The result of end() tells whether the page was finished.
    return painter.end();
  }
};

// Null means the accessor below returns its built-in default.
DialogSink* g_dialogs = nullptr;
EventLogSink* g_eventLog = nullptr;
PrinterSink* g_printer = nullptr;

}  // namespace

DialogSink& Dialogs() {
  static QtDialogSink standard;
  return g_dialogs != nullptr ? *g_dialogs : standard;
}

EventLogSink& EventLog() {
  static SyslogSink standard;
  return g_eventLog != nullptr ? *g_eventLog : standard;
}

PrinterSink& Printer() {
  static DefaultPrinterSink standard;
  return g_printer != nullptr ? *g_printer : standard;
}

void SetDialogSink(DialogSink* sink) { g_dialogs = sink; }
void SetEventLogSink(EventLogSink* sink) { g_eventLog = sink; }
void SetPrinterSink(PrinterSink* sink) { g_printer = sink; }

}  // namespace gantry
