#include "imaging/base/ParallelStrips.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// A pool of its own: the strips never wait behind unrelated work queued on
// Qt's global pool.
QThreadPool& pool()
{
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return *instance;
}

// Strips are claimed one by one; the caller waits only for strips claimed,
// never for a helper that has not started yet (on a busy machine it may
// start late, find nothing left and leave).
struct Work {
    const std::function<void(int, int)>* strip;
    int rows;
    int size;
    int strips;
    std::atomic<int> next{0};
    std::atomic<int> done{0};

    void runStrips()
    {
        for (int i = next++; i < strips; i = next++) {
            (*strip)(i * size, std::min(rows, (i + 1) * size));
            if (++done == strips)
                done.notify_all();
        }
    }
};

} // namespace

namespace ParallelStrips {

int workers()
{
    return pool().maxThreadCount() + 1;
}

void run(int rows, const std::function<void(int, int)>& strip, int minimumRows)
{
    if (rows <= 0)
        return;
    const int workers = ParallelStrips::workers();
    // A few strips per core even out strips that cost more than others.
    const int size = std::max(minimumRows, (rows + workers * 4 - 1) / (workers * 4));
    const int strips = (rows + size - 1) / size;
    if (strips == 1 || workers == 1) {
        strip(0, rows);
        return;
    }
    auto work = std::make_shared<Work>();
    work->strip = &strip;
    work->rows = rows;
    work->size = size;
    work->strips = strips;
    for (int h = 0; h < std::min(workers - 1, strips - 1); ++h)
        if (!pool().tryStart([work] { work->runStrips(); })) // only idle threads help
            break;
    work->runStrips();
    for (int finished = work->done; finished < strips; finished = work->done)
        work->done.wait(finished);
}

} // namespace ParallelStrips
