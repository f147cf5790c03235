#pragma once
// The accessor families both postal controls build their dispatch members from: text, exact-bytes text, flag,
// choice with a bound, number, byte form, and the indexed forms of text, number and choice.
//
// A family is a handler template for a control T (a gantry::DispatchControl<T>) whose `Postal()` gives its
// component. `Read` and `Store` are member pointers or capture-less lambdas called with that component:
//
//   Property(7, "FirewallHost", VarType::Bstr, 24107,
//            &Families::TextGet<&FormPostClient::FirewallHost>,
//            &Families::TextPut<&FormPostClient::SetFirewallHost>),
//
// Every get succeeds without reading when the caller passed no result. Gets clear the component's last code
// before they read; puts report the store's code with the member's help context. Run-time-only gets and
// read-only puts are the member table's flags (the dispatch layer tests them before a handler runs).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "gantry/ComError.h"
#include "gantry/ControlBase.h"
#include "gantry/Variant.h"

namespace gantry {

// The code of a per-package list store that cannot write its entry; it reaches the caller with this text of its
// own rather than whatever text an earlier failure left.
inline constexpr int kErrListStore = 432;

// Gives code 432 its own text, so the caller never sees a stale description with it.
template <class Comp>
[[nodiscard]] int ListStoreCode(Comp& component, int code) {
  return code == kErrListStore ? component.FailWith(kErrListStore, kTextArrayIndex) : code;
}

// Calls a store; a store that returns nothing cannot fail.
template <auto Store, class Comp, class... Args>
[[nodiscard]] int CallStore(Comp& component, Args&&... args) {
  if constexpr (std::is_void_v<std::invoke_result_t<decltype(Store), Comp&, Args...>>) {
    std::invoke(Store, component, std::forward<Args>(args)...);
    return 0;
  } else {
    return ListStoreCode(component, std::invoke(Store, component, std::forward<Args>(args)...));
  }
}

// A control that declares `static constexpr bool kEveryGetClearsLastCode = true` has its number and byte-form
// gets clear the component's last code too, as its text and flag gets do.
template <class T>
inline constexpr bool kEveryGetClears = requires { requires T::kEveryGetClearsLastCode; };

template <class T>
struct AccessorFamilies {
  // ---- text ----
  // Bytes up to the first NUL, converted with the component's code page; never a null text.
  template <auto Read>
  static HResult TextGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    c.ClearLastCode();
    return c.ReturnText(call, std::string_view(std::invoke(Read, std::as_const(c.Postal()))));
  }
  // The text up to its first NUL (a null text is empty) goes to the store.
  template <auto Store>
  static HResult TextPut(T& c, Call& call) {
    return c.PutText(call, [&](std::string_view v) { return CallStore<Store>(c.Postal(), v); });
  }

  // ---- exact-bytes text: NULs pass both ways ----
  template <auto Read>
  static HResult ExactGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    c.ClearLastCode();
    return c.ReturnExactText(call, 0, std::string_view(std::invoke(Read, std::as_const(c.Postal()))));
  }
  template <auto Store>
  static HResult ExactPut(T& c, Call& call) {
    return c.PutExactText(call, [&](std::string_view v) { return CallStore<Store>(c.Postal(), v); });
  }

  // ---- flag: True is -1; a put takes any non-zero value as true ----
  template <auto Read>
  static HResult FlagGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    c.ClearLastCode();
    return c.ReturnBool(call, 0, static_cast<bool>(std::invoke(Read, std::as_const(c.Postal()))));
  }
  template <auto Store>
  static HResult FlagPut(T& c, Call& call) {
    return c.PutBool(call, [&](bool v) { return CallStore<Store>(c.Postal(), v); });
  }

  // ---- number and choice: the stored value in the member's type ----
  template <auto Read>
  static HResult NumberGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    if constexpr (kEveryGetClears<T>) c.ClearLastCode();
    return c.ReturnNumber(call, static_cast<std::int32_t>(std::invoke(Read, std::as_const(c.Postal()))));
  }
  // A number read like a flag: the last code is cleared first.
  template <auto Read>
  static HResult CheckedNumberGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    c.ClearLastCode();
    return c.ReturnNumber(call, static_cast<std::int32_t>(std::invoke(Read, std::as_const(c.Postal()))));
  }
  template <auto Store>
  static HResult NumberPut(T& c, Call& call) {
    return c.PutNumber(call, [&](std::int32_t v) { return CallStore<Store>(c.Postal(), v); });
  }
  // A value above `Bound`, compared unsigned, fails with RangeError and stores nothing.
  template <std::uint32_t Bound, auto Store>
  static HResult ChoicePut(T& c, Call& call) {
    return c.PutChoice(call, Bound, [&](std::int32_t v) { return CallStore<Store>(c.Postal(), v); });
  }

  // ---- byte form: a one-dimensional byte array, EMPTY when there are no bytes ----
  template <auto Read>
  static HResult BytesGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    if constexpr (kEveryGetClears<T>) c.ClearLastCode();
    return c.ReturnBytes(call, 0, std::string_view(std::invoke(Read, std::as_const(c.Postal()))));
  }
  template <auto Store>
  static HResult BytesPut(T& c, Call& call) {
    return c.PutBytes(call, [&](std::string_view v) { return CallStore<Store>(c.Postal(), v); });
  }

  // ---- indexed gets: `Check(component, index)` gives 0, or a code with its own kept text (never returned:
  // the caller sees ArrayIndexError); `Read(component, index)` reads the entry, or points at it (nullptr when
  // the record cannot be had) ----
  template <auto Check, auto Read>
  static HResult IndexedTextGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    if (std::invoke(Check, c.Postal(), call.Index()) != 0) return c.ArrayIndexError(call.HelpContext());
    c.ClearLastCode();
    const auto& text = std::invoke(Read, c.Postal(), call.Index());
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(text)>>) {
      // A record that cannot be had reads as out of memory.
      if (text == nullptr) return c.ReportComError(kErrOutOfMemory, 0);
      return c.ReturnText(call, std::string_view(*text));
    } else {
      return c.ReturnText(call, std::string_view(text));
    }
  }
  // `Read(component, index, value)` gives a code (200 when the entry cannot be had) and the value.
  template <auto Check, auto Read>
  static HResult IndexedNumberGet(T& c, Call& call) {
    if (!call.resultWanted) return kSOk;
    if (std::invoke(Check, c.Postal(), call.Index()) != 0) return c.ArrayIndexError(call.HelpContext());
    c.ClearLastCode();
    std::int32_t value = 0;
    if (const int code = std::invoke(Read, c.Postal(), call.Index(), value); code != 0) {
      return c.ReportComError(code, 0);
    }
    return c.ReturnNumber(call, value);
  }

  // ---- indexed puts: the index must lie below `Room(component)`; `Store(component, index, value)` ----
  template <auto Room, auto Store>
  static HResult IndexedTextPut(T& c, Call& call) {
    if (const HResult hr = c.CheckIndex(call, std::invoke(Room, std::as_const(c.Postal()))); Failed(hr)) return hr;
    const std::int32_t index = call.Index();
    return c.PutText(call, [&](std::string_view v) { return CallStore<Store>(c.Postal(), index, v); });
  }
  template <auto Room, auto Store>
  static HResult IndexedNumberPut(T& c, Call& call) {
    if (const HResult hr = c.CheckIndex(call, std::invoke(Room, std::as_const(c.Postal()))); Failed(hr)) return hr;
    const std::int32_t index = call.Index();
    return c.PutNumber(call, [&](std::int32_t v) { return CallStore<Store>(c.Postal(), index, v); });
  }
  // The range test comes before the index test; either failure stores nothing.
  template <std::uint32_t Bound, auto Room, auto Store>
  static HResult IndexedChoicePut(T& c, Call& call) {
    const Variant& v = call.Value();
    const std::int32_t value = v.Type() == VarType::I2 ? v.I2() : v.I4();
    if (static_cast<std::uint32_t>(value) > Bound) return c.RangeError(call.HelpContext());
    return IndexedNumberPut<Room, Store>(c, call);
  }
};

}  // namespace gantry
