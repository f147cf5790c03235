#pragma once
// Identities and DISPIDs of the platform tests' control library (libgantry-testcontrol.so).
#include "gantry/Guid.h"

namespace gantry::testcontrol {

inline constexpr Guid kClsid{0x6B1C4E20, 0x51A3, 0x4D7E, {0x9A, 0x10, 0x2F, 0x47, 0x3C, 0x88, 0x01, 0x5D}};
inline constexpr char kClsidText[] = "{6B1C4E20-51A3-4D7E-9A10-2F473C88015D}";
inline constexpr char kProgId[] = "Gantry.TestControl.1";
inline constexpr char kVersionIndependentProgId[] = "Gantry.TestControl";
inline constexpr char kOtherProgId[] = "Gantry16.TestControl";

enum : int {
  kIdName = 1,         // BSTR, text family, help 24001
  kIdCount = 2,        // I2, number
  kIdFlag = 3,         // BOOL
  kIdKind = 4,         // I4 choice, bound 3
  kIdItem = 5,         // BSTR indexed by ItemIdx: put below max(Count, 20), get below Count, get run-time only
  kIdReadOnlyText = 6, // BSTR, read-only
  kIdBlob = 7,         // VARIANT byte form of Exact, get run-time only, help 24107
  kIdSpecial = 8,      // VARIANT held as a 64-bit number, read back as DECIMAL
  kIdExact = 9,        // BSTR, exact bytes
  kIdConfig = 502,     // Config(ConfigurationString) -> BSTR
  kIdFail = 503,       // Fail(Code I4, Text BSTR): keeps Text (when not empty) and reports Code, help 44003
  kIdReset = 504,
  kIdNotify = 505,     // Notify(Message BSTR) -> BSTR: fires event 2 with a BYREF message, returns it after
};

inline constexpr int kEventNotification = 2;

}  // namespace gantry::testcontrol
