#pragma once
// The answers the fake-webtools program gives, so a newcomer can try every program without an account: each
// API answers for any ZIP pair, country or number, and the service's test number answers its canned summary.
#include "testsupport/FakeWebTools.h"

namespace gantry::testsupport {

// The service's test tracking number.
inline constexpr const char* kServiceTestNumber = "EJ958083578US";

void AnswerSandboxRoutes(FakeWebTools& fake);

}  // namespace gantry::testsupport
