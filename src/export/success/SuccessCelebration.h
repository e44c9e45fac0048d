#pragma once

#include <QList>

class QuoteBlock;
class RewardThumbnail;
class SuccessBadge;

// The entrance of a success screen's pieces: the badge grows in, the
// thumbnails spring up one after another, the quote fades in last; with
// reduce motion each is a short ease. Showing a screen again first jumps back
// to the start (`celebrate` false, `animated` false).
namespace SuccessCelebration {

void apply(SuccessBadge& badge, const QList<RewardThumbnail*>& thumbnails, QuoteBlock* quote, bool celebrate,
           bool animated);

} // namespace SuccessCelebration
