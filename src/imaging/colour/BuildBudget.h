#pragma once

#include <QtGlobal>

#include <lcms2.h>

// What Little CMS may allocate while one transform is built. Profiles are
// opened and transforms built in one context, whose allocator counts every
// block the library asks for against the budget open on the asking thread
// and refuses a block that would take it past its bytes: a profile shape the
// bounds miss costs a refusal, then the photo shows as untagged, not
// gigabytes. A build runs on one thread; the transform it makes is then
// used by many, whose allocations count against no budget. Bytes are counted
// as asked for, not as held: frees may come long after the build.
class BuildBudget {
public:
    // Several times what the largest real profile needs: a 33-point CMYK
    // table read, copied into the transform and resampled asks for some tens
    // of megabytes in all.
    static constexpr qint64 defaultBytes = qint64(256) << 20;

    // Opens a budget on the calling thread until destroyed.
    explicit BuildBudget(qint64 bytes = defaultBytes);
    ~BuildBudget();
    BuildBudget(const BuildBudget&) = delete;
    BuildBudget& operator=(const BuildBudget&) = delete;

    // The context every profile is opened and every transform built in,
    // kept for the program's life. Its messages are not shown: a damaged
    // profile is an ordinary case here.
    static cmsContext context();

    // The bytes granted so far.
    qint64 allocated() const { return allocated_; }
    // Whether a block was refused.
    bool refused() const { return refused_; }

    // The bytes granted to the budget closed last, on whichever thread
    // closed it: what the last build cost when no other build ran since
    // (the tests build on one thread and read it there).
    static qint64 lastAllocated();

    // Grants `bytes` when they fit (for the allocator).
    bool take(qint64 bytes);

private:
    qint64 limit_;
    qint64 allocated_ = 0;
    bool refused_ = false;
    BuildBudget* outer_;
};
