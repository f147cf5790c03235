#pragma once
// The error a window handler keeps while its steps run on past failures: the most recent failure of any step
// since the handler began or last cleared it. ReportError reads it; only the handler clears it.
#include <QString>

#include <cstdint>

namespace gantry {

class HandlerError {
 public:
  [[nodiscard]] int Number() const { return m_number; }
  [[nodiscard]] const QString& Description() const { return m_description; }
  [[nodiscard]] bool IsSet() const { return m_number != 0; }

  // Keeps a failure; a later one replaces it. Number 0 means success and changes nothing.
  void Raise(int number, const QString& description);
  void Clear();

  // Keeps the failure of a support object (recordset, grid) that returned `code` and kept its own text;
  // returns `code`, so a step reads `err.Take(rs.AddNew(), rs);`.
  template <class Source>
  int Take(int code, const Source& source) {
    if (code != 0) Raise(code, source.LastErrorDescription());
    return code;
  }

  // The number the programs see for a failed HRESULT: the low word of 0x800Axxxx, else the HRESULT itself
  // as a signed 32-bit number.
  [[nodiscard]] static int NumberFromHresult(std::int32_t hr);

 private:
  int m_number = 0;
  QString m_description;
};

}  // namespace gantry
