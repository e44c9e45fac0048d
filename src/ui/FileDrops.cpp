#include "ui/FileDrops.h"

#include <QDropEvent>

namespace FileDrops {

bool acceptAsCopy(QDropEvent* event)
{
    // The proposed actions form a bit mask; unless copy is among them, the event is left
    // unchanged.
    if (!(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace FileDrops
