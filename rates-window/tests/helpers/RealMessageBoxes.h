#pragma once
// Real modal message boxes in a window test. The recording sink answers at once and never takes the activation
// away from the window; where focus or keys matter, a test needs the real box: for the lifetime of this object
// the program's own boxes are shown, each one is recorded and then dismissed with keys sent through the box's
// window as the platform sends them.
#include <QObject>
#include <QStringList>

#include <functional>

class QMessageBox;

namespace gantry {
class DialogSink;
}

namespace gantry::testing {

class RealMessageBoxes : public QObject {
 public:
  using Dismiss = std::function<void(QMessageBox&)>;

  // Return pressed and released in the box.
  static void ClickReturn(QMessageBox& box);
  // The release of a key pressed before the box came up, then Return pressed to close it; its release is left
  // to the test (it lands wherever the focus is once the box has gone).
  static void ReleaseThenPressReturn(QMessageBox& box);

  explicit RealMessageBoxes(Dismiss dismiss = ClickReturn);
  ~RealMessageBoxes() override;  // the sink found at construction is put back
  RealMessageBoxes(const RealMessageBoxes&) = delete;
  RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

  // The text of every box shown so far, in order.
  [[nodiscard]] const QStringList& Texts() const { return m_texts; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Dismiss m_dismiss;
  DialogSink* m_previous = nullptr;
  QStringList m_texts;
};

}  // namespace gantry::testing
