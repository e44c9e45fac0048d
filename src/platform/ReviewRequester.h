#pragma once

// Asking for a store rating has no counterpart here: there is no store. The
// request only counts, so tests can see when the policy asked for one.
namespace ReviewRequester {

void requestReview();
int requestCount();

} // namespace ReviewRequester
