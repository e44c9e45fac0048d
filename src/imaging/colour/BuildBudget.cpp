#include "imaging/colour/BuildBudget.h"

#include <lcms2_plugin.h>

#include <atomic>

namespace {

// The budget open on this thread, if any.
thread_local BuildBudget* open = nullptr;

std::atomic<qint64> lastClosed{0};

bool granted(qint64 bytes)
{
    return open == nullptr || open->take(bytes);
}

// The blocks themselves come from the process-wide allocator of the library
// (plain malloc unless a plugin replaced it), which also frees them.
void* budgetedMalloc(cmsContext, cmsUInt32Number size)
{
    return granted(size) ? _cmsMalloc(nullptr, size) : nullptr;
}

void* budgetedRealloc(cmsContext, void* block, cmsUInt32Number size)
{
    // The block's old size is not known here: the whole new size counts.
    return granted(size) ? _cmsRealloc(nullptr, block, size) : nullptr;
}

void budgetedFree(cmsContext, void* block)
{
    _cmsFree(nullptr, block);
}

void quiet(cmsContext, cmsUInt32Number, const char*) {}

} // namespace

BuildBudget::BuildBudget(qint64 bytes) : limit_(bytes), outer_(open)
{
    open = this;
}

BuildBudget::~BuildBudget()
{
    open = outer_;
    lastClosed = allocated_;
}

cmsContext BuildBudget::context()
{
    static const cmsContext shared = [] {
        // Zeroing, array and copying allocations go through these three.
        static cmsPluginMemHandler allocator{{cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
                                             budgetedMalloc, budgetedFree, budgetedRealloc,
                                             nullptr, nullptr, nullptr};
        const cmsContext context = cmsCreateContext(&allocator, nullptr);
        cmsSetLogErrorHandlerTHR(context, quiet);
        return context;
    }();
    return shared;
}

qint64 BuildBudget::lastAllocated()
{
    return lastClosed;
}

bool BuildBudget::take(qint64 bytes)
{
    if (bytes > limit_ - allocated_) {
        refused_ = true;
        return false;
    }
    allocated_ += bytes;
    return true;
}
