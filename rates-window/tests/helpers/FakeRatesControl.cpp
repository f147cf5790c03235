/*
 * Implements the scripted rates control used by the window tests. Every put, call and config is
 * appended to log, and puts are stored by DISPID in m_inputs. Gets answer from the scripted zone,
 * days, notes and commitments, or from the stored inputs. A GetRates call fills m_answer from the
 * services for the requested class, and the indexed getters and the CommercialRate config read
 * from that answer. A key in failures raises its scripted error once its failAfter count is used
 * up.
 */
#include "helpers/FakeRatesControl.h"

#include "support/HandlerError.h"

namespace gantry::testing {

using namespace molvane;

// While failAfter is above zero, each lookup counts it down and lets the call pass: with 2, the
// first two calls succeed and every later one raises. Puts use the negated DISPID, so a put and a
// get of one property fail separately.
bool FakeRatesControl::Failing(int key, HandlerError& err) {
  auto it = failures.find(key);
  if (it == failures.end()) return false;
  if (it->failAfter > 0) {
    --it->failAfter;
    return false;
  }
  err.Raise(it->number, it->description);
  return true;
}

void FakeRatesControl::Put(int dispid, const QString& value, HandlerError& err) {
  log << QStringLiteral("put %1=%2").arg(dispid).arg(value);
  if (Failing(-dispid, err)) return;
  // A nonzero requested service outside 70 to 84 raises 20529 and is not stored.
  if (dispid == kRequestedService && value.toInt() != 0 && (value.toInt() < 70 || value.toInt() > 84)) {
    err.Raise(20529, QStringLiteral("Invalid Service Type."));
    return;
  }
  m_inputs[dispid] = value;
}

void FakeRatesControl::PutText(int dispid, const QString& value, HandlerError& err) { Put(dispid, value, err); }
void FakeRatesControl::PutTextAt(int dispid, std::int32_t, const QString& value, HandlerError& err) {
  Put(dispid, value, err);
}
void FakeRatesControl::PutInt(int dispid, std::int32_t value, HandlerError& err) {
  Put(dispid, QString::number(value), err);
}
void FakeRatesControl::PutIntAt(int dispid, std::int32_t, std::int32_t value, HandlerError& err) {
  Put(dispid, QString::number(value), err);
}
void FakeRatesControl::PutShort(int dispid, std::int16_t value, HandlerError& err) {
  Put(dispid, QString::number(value), err);
}
void FakeRatesControl::PutBool(int dispid, bool value, HandlerError& err) {
  Put(dispid, value ? QStringLiteral("True") : QStringLiteral("False"), err);
}

const FakeService* FakeRatesControl::Service(std::int32_t index, HandlerError& err) const {
  if (index < 0 || index >= static_cast<std::int32_t>(m_answer.size())) {
    err.Raise(381, QStringLiteral("Invalid ServiceIdx (out of bounds)."));
    return nullptr;
  }
  return &m_answer[static_cast<std::size_t>(index)];
}

QString FakeRatesControl::GetText(int dispid, HandlerError& err) {
  if (Failing(dispid, err)) return QString();
  if (dispid == kPostalZone) return zone;
  if (dispid == kDays) return m_days;
  if (notes.contains(dispid)) return notes.value(dispid);
  return m_inputs.value(dispid);
}

QString FakeRatesControl::GetTextAt(int dispid, std::int32_t index, HandlerError& err) {
  if (Failing(dispid, err)) return QString();
  const FakeService* s = Service(index, err);
  if (s == nullptr) return QString();
  // The index is checked against the answer first, so an out-of-range index raises 381 even where
  // a commitment exists.
  if (dispid == kServiceCommitments) return commitments.value(index);
  return dispid == kServiceTypeDescription ? s->description : s->listPrice;
}

std::int32_t FakeRatesControl::GetInt(int dispid, HandlerError& err) {
  if (Failing(dispid, err)) return 0;
  if (dispid == kServiceCount) return static_cast<std::int32_t>(m_answer.size());
  return m_inputs.value(dispid).toInt();
}

std::int32_t FakeRatesControl::GetIntAt(int dispid, std::int32_t index, HandlerError& err) {
  if (Failing(dispid, err)) return 0;
  const FakeService* s = Service(index, err);
  return s == nullptr ? 0 : s->type;
}

void FakeRatesControl::Call(int dispid, HandlerError& err) {
  log << QStringLiteral("call %1").arg(dispid);
  // duringGetRates runs before the failure check, so it runs even when GetRates is scripted to
  // fail.
  if (dispid == kGetRates && duringGetRates) duringGetRates();
  if (Failing(dispid, err)) return;
  const int requested = m_inputs.value(kRequestedService).toInt();
  if (dispid == kReset) {
    m_inputs.clear();
    m_days.clear();
  } else if (dispid == kGetRates) {
    // Class 0 or online gives every service; a class with its own entry gives that list; any other
    // gives only the services of that type, possibly none.
    if (requested == kStOnline || requested == 0) {
      m_answer = services;
    } else if (classServices.contains(requested)) {
      m_answer = classServices.value(requested);
    } else {
      m_answer.clear();
      for (const FakeService& s : services) {
        if (s.type == requested) m_answer.push_back(s);
      }
    }
  } else if (dispid == kGetShippingTime) {
    m_days = days.value(requested);
  }
}

QString FakeRatesControl::Config(const QString& setting, HandlerError& err) {
  log << QStringLiteral("config %1").arg(setting);
  if (Failing(kConfig, err)) return QString();
  if (setting.startsWith(QStringLiteral("CommercialRate["))) {
    // The text between "CommercialRate[" (15 characters) and the last character is the index, e.g.
    // CommercialRate[2] gives 2.
    const int index = setting.mid(15).chopped(1).toInt();
    const FakeService* s = Service(index, err);
    return s == nullptr ? QString() : s->commercialPrice;
  }
  return QString();
}

}  // namespace gantry::testing
