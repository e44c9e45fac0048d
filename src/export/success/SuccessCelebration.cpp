/*
 * Sends one celebrate state to the badge, to every thumbnail and to the quote when there is one,
 * reading reduce motion once for all of them.
 */
#include "export/success/SuccessCelebration.h"

#include "export/success/QuoteBlock.h"
#include "export/success/RewardThumbnail.h"
#include "export/success/SuccessBadge.h"
#include "platform/Accessibility.h"

namespace SuccessCelebration {

void apply(SuccessBadge& badge, const QList<RewardThumbnail*>& thumbnails, QuoteBlock* quote, bool celebrate,
           bool animated)
{
    const bool reduced = Accessibility::shared().reduceMotion();
    // An unanimated call runs the badge with the short reduced ease, since the badge has no
    // instant change here.
    badge.setCelebrating(celebrate, animated ? reduced : true);
    for (RewardThumbnail* thumbnail : thumbnails)
        thumbnail->setActive(celebrate, reduced);
    if (quote)
        quote->setShown(celebrate, reduced, animated);
}

} // namespace SuccessCelebration
