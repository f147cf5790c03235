#pragma once
// The list of event sinks connected to a control's events interface; the control raises an event through it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gantry/Dispatch.h"

namespace gantry {

class ConnectionPoints {
 public:
  // Connects `sink` and gives the cookie that disconnects it (never 0). E_POINTER for a null sink.
  [[nodiscard]] HResult Advise(std::shared_ptr<IDispatchLike> sink, std::uint32_t& cookie);
  // CONNECT_E_NOCONNECTION for a cookie that is not connected.
  [[nodiscard]] HResult Unadvise(std::uint32_t cookie);
  [[nodiscard]] std::size_t Count() const { return m_sinks.size(); }

  // Calls event `dispId` on every connected sink in turn (sinks connected or disconnected by a handler take
  // effect from the next event). Arguments passed as BYREF let a sink hand values back. A sink's failure does
  // not stop the others; the first failure is returned.
  [[nodiscard]] HResult Fire(DispId dispId, std::span<Variant> args);

 private:
  struct Connection {
    std::uint32_t cookie = 0;
    std::shared_ptr<IDispatchLike> sink;
  };
  std::vector<Connection> m_sinks;
  std::uint32_t m_nextCookie = 1;
};

}  // namespace gantry
