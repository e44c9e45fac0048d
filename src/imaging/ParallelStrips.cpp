#include "imaging/ParallelStrips.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <latch>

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

} // namespace

namespace ParallelStrips {

void run(int rows, const std::function<void(int, int)>& strip, int minimumRows)
{
    if (rows <= 0)
        return;
    const int workers = pool().maxThreadCount() + 1;
    // A few strips per core even out strips that cost more than others.
    const int size = std::max(minimumRows, (rows + workers * 4 - 1) / (workers * 4));
    const int strips = (rows + size - 1) / size;
    if (strips == 1 || workers == 1) {
        strip(0, rows);
        return;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < strips; i = next++)
            strip(i * size, std::min(rows, (i + 1) * size));
    };
    const int helpers = std::min(workers - 1, strips - 1);
    std::latch done(helpers);
    for (int h = 0; h < helpers; ++h) {
        // Only idle threads help; the calling thread does whatever is left.
        if (!pool().tryStart([&] {
                work();
                done.count_down();
            }))
            done.count_down();
    }
    work();
    done.wait();
}

} // namespace ParallelStrips
