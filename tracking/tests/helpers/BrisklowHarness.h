#pragma once
// One frmBrisklow under test: a temporary settings home with the given Web Tools values, recording sinks and the
// window, created through the current user's class registration store.
#include <QTest>

#include <memory>

#include "brisklow/EventListView.h"
#include "brisklow/FrmBrisklow.h"
#include "brisklow/TrackingInfoBox.h"
#include "support/HotLink.h"
#include "support/WebToolsSettings.h"
#include "support/testing/RecordingSinks.h"
#include "support/testing/TempSettingsHome.h"
#include "support/testing/WidgetLookup.h"

class QLineEdit;
class QPushButton;

namespace gantry::testing {

class BrisklowHarness {
 public:
  explicit BrisklowHarness(const WebToolsValues& values = {}) {
    WebToolsSettings settings;
    saved = settings.Save(values) == 0;
    window = std::make_unique<FrmBrisklow>();
  }

  template <class T>
  [[nodiscard]] T* Find(const char* name) const {
    return FindByName<T>(window.get(), QString::fromLatin1(name));
  }
  [[nodiscard]] QLineEdit* Number() const { return Find<QLineEdit>("txtTrackingNumber"); }
  [[nodiscard]] QPushButton* Track() const { return Find<QPushButton>("btnTrack"); }
  [[nodiscard]] TrackingInfoBox* Info() const { return Find<TrackingInfoBox>("txtTrackingInfo"); }
  [[nodiscard]] EventListView* List() const { return Find<EventListView>("ListView1"); }
  [[nodiscard]] HotLink* Link() const { return Find<HotLink>("SSHotLink1"); }

  // Shows the window and waits until it is the active window.
  [[nodiscard]] bool ShowActive() const {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
  }

  TempSettingsHome home;
  ScopedRecordingSinks sinks;
  bool saved = false;
  std::unique_ptr<FrmBrisklow> window;
};

}  // namespace gantry::testing
