#pragma once

// Haptic feedback has no counterpart on a desktop: the calls only count, so
// tests can see that feedback was asked for.
namespace Haptics {

void selection();
void success();

int selectionCount();
int successCount();

} // namespace Haptics
