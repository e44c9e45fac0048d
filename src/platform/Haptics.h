#pragma once

// Haptic feedback has no counterpart on a desktop: the calls only count, so
// tests can see that feedback was asked for.
namespace Haptics {

void selection();
void success();
// A snap into alignment (a divider or a pan settling on a guide).
void alignment();

int selectionCount();
int successCount();
int alignmentCount();

} // namespace Haptics
