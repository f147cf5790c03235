/*
 * Keeps the event sinks connected to an object. Advise gives each sink a cookie, Unadvise removes
 * a sink by its cookie, and Fire calls every sink's Invoke with the event's dispatch id.
 */
#include "gantry/ConnectionPoints.h"

#include <algorithm>

namespace gantry {

HResult ConnectionPoints::Advise(std::shared_ptr<IDispatchLike> sink, std::uint32_t& cookie) {
  cookie = 0;
  if (!sink) return kEPointer;
  // Cookie 0 means "no connection", so when the counter wraps to 0 it starts again at 1.
  if (m_nextCookie == 0) m_nextCookie = 1;
  cookie = m_nextCookie++;
  m_sinks.push_back(Connection{cookie, std::move(sink)});
  return kSOk;
}

HResult ConnectionPoints::Unadvise(std::uint32_t cookie) {
  const auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](const Connection& c) { return c.cookie == cookie; });
  if (cookie == 0 || it == m_sinks.end()) return kConnectENoConnection;
  m_sinks.erase(it);
  return kSOk;
}

HResult ConnectionPoints::Fire(DispId dispId, std::span<Variant> args) {
  // A handler may connect or disconnect sinks: call the ones connected when the event began.
  const std::vector<Connection> sinks = m_sinks;
  HResult first = kSOk;
  for (const Connection& c : sinks) {
    const HResult hr = c.sink->Invoke(dispId, kDispatchMethod, args, nullptr, nullptr);
    // Every sink is called even after a failure; the first failure is what Fire returns.
    if (Failed(hr) && Succeeded(first)) first = hr;
  }
  return first;
}

}  // namespace gantry
