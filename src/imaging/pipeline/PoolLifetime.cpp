/*
 * Keeps a process-wide list of pools and, through one Qt post routine, clears and drains them
 * newest first at teardown.
 */
#include "imaging/pipeline/PoolLifetime.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <vector>

namespace {

std::vector<QThreadPool*>& registered()
{
    static std::vector<QThreadPool*> pools;
    return pools;
}

} // namespace

namespace PoolLifetime {

void stopWithTheApplication(QThreadPool* pool)
{
    // Only the first registration installs the routine, so it runs once.
    if (registered().empty()) {
        qAddPostRoutine([] {
            for (auto it = registered().rbegin(); it != registered().rend(); ++it) {
                (*it)->clear();
                (*it)->waitForDone();
            }
        });
    }
    registered().push_back(pool);
}

} // namespace PoolLifetime
