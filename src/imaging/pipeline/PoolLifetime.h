#pragma once

class QThreadPool;

namespace PoolLifetime {

// Work still queued or running when the application object goes would use
// what it owns after it is gone: Qt's image plugins (quitting during an
// import or a preview load), the fonts a tile draws with. Once registered, `pool`'s queued work is dropped
// and its running work ends while the application still exists; pools stop
// in the reverse order of registration, so a later pool whose work waits on
// an earlier one stops first.
void stopWithTheApplication(QThreadPool* pool);

} // namespace PoolLifetime
