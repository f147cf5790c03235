#pragma once
// The rates answers are read only when their root element is the one the API answers with: an HTML error page
// or a proxy's own XML parses fine but holds no rates, and reading it would wipe the results and echo empty
// values back into the caller's inputs. The check is the postal layer's, shared with the tracking answer.
#include "postal/AnswerChecks.h"
