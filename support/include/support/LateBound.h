#pragma once
// The program side of late binding: a window drives its control by DISPID with typed puts, gets and calls.
// As the handlers' steps expect, every call runs even when an earlier one failed, and a failure is kept in the
// handler's error (number as the programs show it, description from the control's error information) until
// the handler clears it. A failed get gives the empty text, 0 or false.
#include "support/HandlerError.h"

#include <gantry/Dispatch.h>
#include <gantry/DispatchClient.h>

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace gantry {

// Error numbers of the helper's own failures.
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrObjectNotSet = 91;

class LateBound {
 public:
  explicit LateBound(HandlerError& err, std::shared_ptr<IDispatchLike> object = {});

  // Creates the control from its ProgID or CLSID through the class registry; false (error kept) on failure.
  bool Create(std::string_view progIdOrClsid);
  void SetObject(std::shared_ptr<IDispatchLike> object) { m_client.SetObject(std::move(object)); }
  [[nodiscard]] const std::shared_ptr<IDispatchLike>& Object() const { return m_client.Object(); }
  [[nodiscard]] HandlerError& Error() const { return m_err; }

  // Property puts; an index is passed as a 32-bit integer before the value.
  bool PutText(DispId id, const QString& text);
  bool PutText(DispId id, std::int32_t index, const QString& text);
  bool PutLong(DispId id, std::int32_t value);
  bool PutLong(DispId id, std::int32_t index, std::int32_t value);
  bool PutShort(DispId id, std::int16_t value);
  bool PutBool(DispId id, bool value);

  // Property gets, converted to the type asked for.
  [[nodiscard]] QString GetText(DispId id);
  [[nodiscard]] QString GetText(DispId id, std::int32_t index);
  [[nodiscard]] std::int32_t GetLong(DispId id);
  [[nodiscard]] std::int32_t GetLong(DispId id, std::int32_t index);
  [[nodiscard]] bool GetBool(DispId id);

  // Method calls: without arguments, with one text argument (Config, TrackShipment), or any arguments.
  bool Call(DispId id);
  QString CallText(DispId id, const QString& argument);
  Variant Call(DispId id, std::initializer_list<Variant> args);

  // The texts that cross the interface.
  [[nodiscard]] static Variant TextVariant(const QString& text);
  [[nodiscard]] static QString VariantText(const Variant& value, bool& ok);

 private:
  bool Check(HResult hr);
  Variant Get(DispId id, std::initializer_list<Variant> index);
  QString ToText(const Variant& value);
  std::int32_t ToLong(const Variant& value);

  HandlerError& m_err;
  DispatchClient m_client;
};

}  // namespace gantry
