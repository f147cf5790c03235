#include "support/testing/RecordingSinks.h"

#include <QPixmap>
#include <QWidget>

namespace gantry::testing {

int RecordingDialogSink::ShowMessage(const MessageRequest& request) {
  m_messages.push_back(request);
  // With no queued answer left, every message is answered as if OK were pressed.
  if (m_answers.empty()) return kIdOk;
  const int code = m_answers.front();
  m_answers.pop_front();
  return code;
}

QStringList RecordingDialogSink::Texts() const {
  QStringList texts;
  for (const auto& message : m_messages) texts << message.text;
  return texts;
}

QStringList RecordingEventLog::Lines() const {
  QStringList lines;
  for (const auto& entry : m_entries) lines << entry.line;
  return lines;
}

bool RecordingPrinter::PrintWindow(QWidget& window) {
  // In failing mode nothing is grabbed or recorded, so Printed() lists only windows that printed.
  if (m_fail) return false;
  (void)window.grab();  // the image a printer would get; grabbing must work on the live window
  m_printed << window.objectName();
  return true;
}

ScopedRecordingSinks::ScopedRecordingSinks() {
  SetDialogSink(&dialogs);
  SetEventLogSink(&eventLog);
  SetPrinterSink(&printer);
}

// Resetting to null rather than to earlier sinks means nested instances do not restore the outer
// one.
ScopedRecordingSinks::~ScopedRecordingSinks() {
  SetDialogSink(nullptr);
  SetEventLogSink(nullptr);
  SetPrinterSink(nullptr);
}

}  // namespace gantry::testing
