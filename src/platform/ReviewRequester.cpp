/*
 * Counts review requests in one atomic counter, so calls from any thread are all counted.
 */
#include "platform/ReviewRequester.h"

#include <atomic>

namespace {

std::atomic<int> requests{0};

} // namespace

namespace ReviewRequester {

void requestReview()
{
    ++requests;
}

int requestCount()
{
    return requests;
}

} // namespace ReviewRequester
