#pragma once
// Molvane1 created through the class registry and driven by DISPID over the dispatch interface.
#include "rateswindow/RatesControl.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace gantry {

class IDispatchLike;

// The property data the rates windows store for their Molvane1: the 30 defaults of a new control, with the
// default server address (316 bytes).
[[nodiscard]] std::vector<std::uint8_t> StoredMolvaneData();

class DispatchRatesControl : public RatesControl {
 public:
  explicit DispatchRatesControl(std::shared_ptr<IDispatchLike> object) : m_object(std::move(object)) {}

  // Creates the control from `progId` through the current user's registration store and restores it from
  // `storedData`. On failure returns nullptr with the error's number and description.
  [[nodiscard]] static std::unique_ptr<RatesControl> Create(const QString& progId,
                                                            const std::vector<std::uint8_t>& storedData,
                                                            int& errorNumber, QString& errorDescription);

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

  [[nodiscard]] IDispatchLike& Object() const { return *m_object; }

 private:
  std::shared_ptr<IDispatchLike> m_object;
};

// Stands in for a control that could not be created: every call fails with its creation error.
class MissingRatesControl : public RatesControl {
 public:
  MissingRatesControl(int number, QString description)
      : m_number(number), m_description(std::move(description)) {}

  void PutText(int, const QString&, HandlerError& err) override { Fail(err); }
  void PutTextAt(int, std::int32_t, const QString&, HandlerError& err) override { Fail(err); }
  void PutInt(int, std::int32_t, HandlerError& err) override { Fail(err); }
  void PutIntAt(int, std::int32_t, std::int32_t, HandlerError& err) override { Fail(err); }
  void PutShort(int, std::int16_t, HandlerError& err) override { Fail(err); }
  void PutBool(int, bool, HandlerError& err) override { Fail(err); }
  [[nodiscard]] QString GetText(int, HandlerError& err) override { return Fail(err), QString(); }
  [[nodiscard]] QString GetTextAt(int, std::int32_t, HandlerError& err) override { return Fail(err), QString(); }
  [[nodiscard]] std::int32_t GetInt(int, HandlerError& err) override { return Fail(err), 0; }
  [[nodiscard]] std::int32_t GetIntAt(int, std::int32_t, HandlerError& err) override { return Fail(err), 0; }
  void Call(int, HandlerError& err) override { Fail(err); }
  [[nodiscard]] QString Config(const QString&, HandlerError& err) override { return Fail(err), QString(); }

 private:
  void Fail(HandlerError& err) const;

  int m_number;
  QString m_description;
};

}  // namespace gantry
