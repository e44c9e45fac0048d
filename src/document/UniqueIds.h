#pragma once

#include <QList>
#include <QSet>
#include <QUuid>

// Ids are unique within a list: a repeat (a damaged or hand-edited session,
// a photo added twice) gets a new id, so that removing, restoring or deleting
// one entry never reaches another. The first of each id keeps it; so do ids
// not in `taken`.
template <typename Item>
void renewRepeatedIds(QList<Item>& items, QSet<QUuid> taken = {})
{
    for (Item& item : items) {
        while (taken.contains(item.id))
            item.id = QUuid::createUuid();
        taken.insert(item.id);
    }
}
