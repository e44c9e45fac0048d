#pragma once

class QThreadPool;

namespace PoolLifetime {

// Work still queued or running when the application object goes would read
// images through Qt's plugins after their loader is gone (quitting during an
// import or a preview load). Once registered, `pool`'s queued work is dropped
// and its running work ends while the application still exists; pools stop
// in the reverse order of registration, so a later pool whose work waits on
// an earlier one stops first.
void stopWithTheApplication(QThreadPool* pool);

} // namespace PoolLifetime
