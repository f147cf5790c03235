#pragma once
// The answers the fake-webtools program gives, so a newcomer can try every program without an account: the rates
// and delivery-day APIs answer for any ZIP pair; the international API answers for any destination, with country
// notes for Canada alone; tracking knows the service's test number, and answers any other number as the service
// answers a number it has no record of.
#include "testsupport/FakeWebTools.h"

namespace gantry::testsupport {

// The service's test tracking number.
inline constexpr const char* kServiceTestNumber = "EJ958083578US";

void AnswerSandboxRoutes(FakeWebTools& fake);

}  // namespace gantry::testsupport
