// The display's sleep and the decode thread's hand-over, in every order the
// two threads can take: a picture that comes after the display looked wakes
// it exactly once, whether it came before, during or after its sleep.
#include "device/display_wake.h"

#include <gtest/gtest.h>

namespace {

// Where the decode thread queues its picture (and hands it over), relative
// to the display's steps: its look found nothing, then it sleeps (goes
// idle, looks at the queue once more).
enum class Queued { BeforeTheSleep, WhileItLooksAgain, AfterTheSleep };

struct Outcome {
  bool lookAgain;  // the display's sleep says: look again now
  bool woken;      // the hand-over woke it
};

Outcome run(Queued when) {
  DisplayWake wake;
  wake.awake();  // playing; the look found no picture
  bool queued = false, woken = false;
  const auto queue = [&] {
    queued = true;
    woken = wake.handedOver();
  };
  if (when == Queued::BeforeTheSleep) queue();
  const bool lookAgain = wake.sleep([&] {
    if (when == Queued::WhileItLooksAgain) queue();
    return queued;
  });
  if (when == Queued::AfterTheSleep) queue();
  return Outcome{lookAgain, woken};
}

}  // namespace

TEST(DisplayWake, APictureQueuedAfterTheLookWakesTheDisplayExactlyOnce) {
  const struct {
    const char* name;
    Queued when;
    Outcome expected;
  } cases[] = {
      // Found awake, nobody was woken: the sleep itself looks again.
      {"between the look and the sleep", Queued::BeforeTheSleep, {true, false}},
      {"while the sleep looks again", Queued::WhileItLooksAgain, {false, true}},
      {"after the sleep", Queued::AfterTheSleep, {false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(c.when);
    EXPECT_EQ(o.lookAgain, c.expected.lookAgain);
    EXPECT_EQ(o.woken, c.expected.woken);
  }
}

TEST(DisplayWake, OneWakeUpPerSleepNonePerPictureWhileAwake) {
  DisplayWake wake;
  wake.awake();
  EXPECT_FALSE(wake.handedOver()) << "an awake display is not woken";
  EXPECT_FALSE(wake.sleep([] { return false; }));
  EXPECT_TRUE(wake.handedOver());
  EXPECT_FALSE(wake.handedOver()) << "woken once per sleep";
  EXPECT_FALSE(wake.sleep([] { return false; }));
  wake.awake();  // a tick of its own
  EXPECT_FALSE(wake.handedOver());
}
