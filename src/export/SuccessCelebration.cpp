/*
 * Switches the success view's badge, reward thumbnails and optional quote into or out of
 * celebration together, following the system's reduce-motion setting.
 */
#include "export/SuccessCelebration.h"

#include "export/QuoteBlock.h"
#include "export/RewardThumbnail.h"
#include "export/SuccessBadge.h"
#include "platform/Accessibility.h"

namespace SuccessCelebration {

void apply(SuccessBadge& badge, const QList<RewardThumbnail*>& thumbnails, QuoteBlock* quote, bool celebrate,
           bool animated)
{
    const bool reduced = Accessibility::shared().reduceMotion();
    // When animated is false, the badge's second argument is always true; otherwise it is the
    // reduce-motion setting.
    badge.setCelebrating(celebrate, animated ? reduced : true);
    for (RewardThumbnail* thumbnail : thumbnails)
        thumbnail->setActive(celebrate, reduced);
    if (quote)
        quote->setShown(celebrate, reduced, animated);
}

} // namespace SuccessCelebration
