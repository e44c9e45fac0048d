#pragma once

#include <functional>

// Work inside one pipeline operation split over the machine's cores: rows
// [0, rows) cut into strips, each strip run once, the call returning when
// all are done. The calling thread takes part and only idle helper threads
// join, so a busy pool never makes it wait.
namespace ParallelStrips {

// The threads a run may use, the caller's included.
int workers();

void run(int rows, const std::function<void(int begin, int end)>& strip, int minimumRows = 16);

} // namespace ParallelStrips
