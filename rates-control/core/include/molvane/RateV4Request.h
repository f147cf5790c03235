#pragma once
// The domestic rate request: its input checks, the RateV4Request document and the round trip to the service.
#include <string_view>

namespace gantry {

class RatesComponent;
class RequestWriter;

// Empties `writer`, sets its escape flag and code page, and writes the root's start tag: USERID always, and
// PASSWORD only while the form-post client holds a password taken from a server URL; both values escaped.
// Then the Revision element. 0 or 200.
[[nodiscard]] int WriteRatesRequestStart(RatesComponent& rates, RequestWriter& writer, std::string_view root);

// Checks the inputs and writes the RateV4Request document of every package sent. 0, 593 with the missing
// input's text, or 200; ServicePackageIndex is left at the package where the writing stopped.
[[nodiscard]] int BuildRateV4Request(RatesComponent& rates, RequestWriter& writer);

// BuildRateV4Request, the post under the API name "RateV4", then ParseRateV4Response. 0 or the first failure's
// code with its text kept in the component.
[[nodiscard]] int RequestRateV4(RatesComponent& rates);
// The part of RequestRateV4 after the post: the answer's root and size checked, then ParseRateV4Response.
[[nodiscard]] int ReadRateV4Answer(RatesComponent& rates);

}  // namespace gantry
