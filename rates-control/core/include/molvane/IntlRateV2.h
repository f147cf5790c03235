#pragma once
// The international rate request: the IntlRateV2Request document, the round trip to the service and the reading
// of its answer into the country notes and the services of each package.

namespace gantry {

class RatesComponent;
class RequestWriter;

// Writes the IntlRateV2Request document of every package sent; nothing is checked. 0 or 200.
[[nodiscard]] int BuildIntlRateV2Request(RatesComponent& rates, RequestWriter& writer);

// Reads the answer in the component's answer reader. 0, or 527 for a package's Error element (or 200) with
// ServicePackageIndex left at that package; on success it is 0.
[[nodiscard]] int ParseIntlRateV2Response(RatesComponent& rates);

// BuildIntlRateV2Request, the post under the API name "IntlRateV2", then ParseIntlRateV2Response.
[[nodiscard]] int RequestIntlRateV2(RatesComponent& rates);
// The part of RequestIntlRateV2 after the post: the answer's root and size checked, then ParseIntlRateV2Response.
[[nodiscard]] int ReadIntlRateV2Answer(RatesComponent& rates);

}  // namespace gantry
