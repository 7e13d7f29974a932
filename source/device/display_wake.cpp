/*
 * sleep() sets idle first and then looks again, and exchange(false) decides whether it or
 * handedOver() takes the sleep back.
 */
#include "device/display_wake.h"

bool DisplayWake::sleep(const std::function<bool()>& pictureWaiting) {
  idle_.store(true);
  return pictureWaiting() && idle_.exchange(false);
}
