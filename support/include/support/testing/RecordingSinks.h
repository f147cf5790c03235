#pragma once
// Sinks that record instead of showing, logging or printing, for the window tests.
#include "support/Sinks.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace gantry::testing {

// Records every message box and answers from a queue (OK when the queue is empty).
class RecordingDialogSink final : public DialogSink {
 public:
  int ShowMessage(const MessageRequest& request) override;
  void QueueAnswer(int code) { m_answers.push_back(code); }
  [[nodiscard]] const std::vector<MessageRequest>& Messages() const { return m_messages; }
  [[nodiscard]] QStringList Texts() const;
  void Clear() { m_messages.clear(); }

 private:
  std::vector<MessageRequest> m_messages;
  std::deque<int> m_answers;
};

struct EventLogEntry {
  int eventType = 0;
  QString line;
};

class RecordingEventLog final : public EventLogSink {
 public:
  void Write(int eventType, const QString& line) override { m_entries.push_back({eventType, line}); }
  [[nodiscard]] const std::vector<EventLogEntry>& Entries() const { return m_entries; }
  [[nodiscard]] QStringList Lines() const;
  void Clear() { m_entries.clear(); }

 private:
  std::vector<EventLogEntry> m_entries;
};

// Records the object name of every window printed and its image size; succeeds unless told to fail.
class RecordingPrinter final : public PrinterSink {
 public:
  bool PrintWindow(QWidget& window) override;
  void SetFail(bool fail) { m_fail = fail; }
  [[nodiscard]] const QStringList& Printed() const { return m_printed; }

 private:
  QStringList m_printed;
  bool m_fail = false;
};

// Installs the three recording sinks for its lifetime and puts the defaults back after.
class ScopedRecordingSinks {
 public:
  ScopedRecordingSinks();
  ~ScopedRecordingSinks();
  ScopedRecordingSinks(const ScopedRecordingSinks&) = delete;
  ScopedRecordingSinks& operator=(const ScopedRecordingSinks&) = delete;

  RecordingDialogSink dialogs;
  RecordingEventLog eventLog;
  RecordingPrinter printer;
};

}  // namespace gantry::testing
