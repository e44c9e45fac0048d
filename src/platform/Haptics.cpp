/*
 * Counts haptic requests in atomic counters, one per kind, so calls and reads from any thread stay
 * consistent.
 */
#include "platform/Haptics.h"

#include <atomic>

namespace {

std::atomic<int> selections{0};
std::atomic<int> successes{0};
std::atomic<int> alignments{0};

} // namespace

namespace Haptics {

void selection()
{
    ++selections;
}

void success()
{
    ++successes;
}

void alignment()
{
    ++alignments;
}

int alignmentCount()
{
    return alignments;
}

int selectionCount()
{
    return selections;
}

int successCount()
{
    return successes;
}

} // namespace Haptics
