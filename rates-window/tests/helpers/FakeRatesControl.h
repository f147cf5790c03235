#pragma once
// A scripted stand-in for Molvane1 for the window tests that need no service: it records every call by DISPID,
// answers from a list of services (per requested class for the shipping-times passes) and fails where told.
#include "rateswindow/RatesControl.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace gantry::testing {

struct FakeService {
  QString description;
  std::int32_t type = 0;
  QString listPrice;
  QString commercialPrice;
};

class FakeRatesControl : public RatesControl {
 public:
  // The domestic answer (RequestedService 77) and the zone.
  std::vector<FakeService> services;
  QString zone = QStringLiteral("8");
  // The answer of a class pass, by class; a class without an entry answers with the domestic services of it.
  QMap<int, std::vector<FakeService>> classServices;
  QMap<int, QString> days;  // Days text by class
  QMap<int, QString> commitments;  // delivery commitment text by service index
  QMap<int, QString> notes;        // country notes (AreasServed, CustomsForms, ...) by DISPID
  // DISPID (or -DISPID for a put) -> error to raise; `failAfter` lets that many calls succeed first.
  struct Failure {
    int number = 0;
    QString description;
    int failAfter = 0;
  };
  QMap<int, Failure> failures;
  // Runs inside GetRates, as the window's events do while the real control waits.
  std::function<void()> duringGetRates;

  // What the window did.
  QStringList log;
  [[nodiscard]] int Count(const QString& entry) const { return static_cast<int>(log.count(entry)); }
  [[nodiscard]] QString Input(int dispid) const { return m_inputs.value(dispid); }

  void PutText(int dispid, const QString& value, HandlerError& err) override;
  void PutTextAt(int dispid, std::int32_t index, const QString& value, HandlerError& err) override;
  void PutInt(int dispid, std::int32_t value, HandlerError& err) override;
  void PutIntAt(int dispid, std::int32_t index, std::int32_t value, HandlerError& err) override;
  void PutShort(int dispid, std::int16_t value, HandlerError& err) override;
  void PutBool(int dispid, bool value, HandlerError& err) override;
  [[nodiscard]] QString GetText(int dispid, HandlerError& err) override;
  [[nodiscard]] QString GetTextAt(int dispid, std::int32_t index, HandlerError& err) override;
  [[nodiscard]] std::int32_t GetInt(int dispid, HandlerError& err) override;
  [[nodiscard]] std::int32_t GetIntAt(int dispid, std::int32_t index, HandlerError& err) override;
  void Call(int dispid, HandlerError& err) override;
  [[nodiscard]] QString Config(const QString& setting, HandlerError& err) override;

 private:
  [[nodiscard]] bool Failing(int key, HandlerError& err);
  void Put(int dispid, const QString& value, HandlerError& err);
  [[nodiscard]] const FakeService* Service(std::int32_t index, HandlerError& err) const;

  QMap<int, QString> m_inputs;
  std::vector<FakeService> m_answer;
  QString m_days;
};

}  // namespace gantry::testing
