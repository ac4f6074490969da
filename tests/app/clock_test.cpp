#include "app/clock.h"

#include <gtest/gtest.h>

namespace veltra {
namespace {

void setControl(TGameClock& c, int32_t base, int32_t moves) {
  c.BaseTime = {base, base};
  c.MovesPerControl = moves;
  ResetClocks(c);
}

TEST(Clock, LabelIsHoursMinutesSecondsTruncated) {
  const struct {
    int32_t centiseconds;
    const char* text;
  } cases[] = {
      {18000, "0:03:00"},   {18099, "0:03:00"},     {0, "0:00:00"},   {-250, "0:00:00"},
      {359999, "0:59:59"},  {360000, "1:00:00"},    {3599999, "9:59:59"},
      {3600000, "10:00:00"},  // ten hours keep both digits
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.centiseconds), c.text) << c.centiseconds;
  TGameClock clock;
  setControl(clock, 1000, 1);
  EXPECT_EQ(ClockLabel(clock), "0:00:00 0:00:00");  // "10 sec" counts up from zero
}

TEST(Clock, EngineBudgetPerVariantAndControl) {
  const struct {
    TypeOfGame t;
    int32_t base, moves, clock;
    int64_t target, maximum;
  } cases[] = {
      {kInternational, 360000, 0, 36000, 900, 12000},  // 6 minutes left: 9 s, at most 2 min
      {kRussian, 18000, 0, 18000, 1200, 6000},
      {kEnglish, 18000, 0, 18000, 600, 6000},
      {kItalian, 18000, 0, 18000, 600, 6000},
      {kFrisian, 18000, 0, 18000, 450, 6000},
      {kCanadian, 18000, 0, 18000, 450, 6000},
      {kRussian, 1000, 1, 0, 1000, 2000},        // "10 sec": 10 s per move, at most 20 s
      {kRussian, 360000, 40, 0, 9000, 18000},    // 60 minutes for 40 moves
  };
  for (const auto& c : cases) {
    TGameClock clock;
    setControl(clock, c.base, c.moves);
    clock.Clock[1] = c.clock;
    const TTimeBudget b = EngineTimeBudget(clock, 1, c.t);
    EXPECT_EQ(b.Target, c.target) << int(c.t) << " " << c.base;
    EXPECT_EQ(b.Maximum, c.maximum) << int(c.t) << " " << c.base;
  }
}

TEST(Clock, RunsDownAndRunsOutOrCountsUp) {
  TGameClock down;
  setControl(down, 18000, 0);
  down.ClockRunning = true;
  down.LastTick = 1000;
  EXPECT_FALSE(RunClock(down, 0, 18900));
  EXPECT_EQ(down.Clock[0], 100);
  EXPECT_FALSE(RunClock(down, 0, 18000));  // the wall clock set back: no time passed
  EXPECT_EQ(down.Clock[0], 100);
  EXPECT_TRUE(RunClock(down, 0, 18101));
  EXPECT_EQ(down.Clock[0], 0);
  EXPECT_FALSE(down.ClockRunning);
  EXPECT_EQ(down.Clock[1], 18000);

  TGameClock up;
  setControl(up, 1000, 1);
  up.LastTick = 0;
  EXPECT_FALSE(RunClock(up, 1, 5000));
  EXPECT_EQ(up.Clock[1], 5000);
}

TEST(Clock, TimeControlTextsAndSetTimeBases) {
  TGameClock c;
  setControl(c, 18000, 0);
  EXPECT_EQ(TimeControlText(c), "3 min");
  setControl(c, 1000, 1);
  EXPECT_EQ(TimeControlText(c), "10 s / m");
  setControl(c, 6000, 40);
  EXPECT_EQ(TimeControlText(c), "60 s / 40m");

  TSetTime s;
  s.Minutes = {2, 1000000};  // the second field is out of range
  s.Seconds = {30, -5};
  const auto bases = SetTimeBases(s);
  EXPECT_EQ(bases[0], 15000);
  EXPECT_EQ(bases[1], kMaxSetMinutes * 6000);
}

}  // namespace
}  // namespace veltra
