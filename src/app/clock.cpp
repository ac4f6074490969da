#include "app/clock.h"

#include <algorithm>
#include <cstdio>

namespace veltra {

std::array<int32_t, 2> SetTimeBases(const TSetTime& s) {
  std::array<int32_t, 2> bases{};
  for (int side = 0; side < 2; ++side) {
    const int32_t minutes = std::clamp<int32_t>(s.Minutes[side], 0, kMaxSetMinutes);
    const int32_t seconds = std::clamp<int32_t>(s.Seconds[side], 0, 59);
    bases[side] = minutes * 6000 + seconds * 100;
  }
  return bases;
}

void ResetClocks(TGameClock& c) {
  for (int side = 0; side < 2; ++side) c.Clock[side] = c.MovesPerControl == 0 ? c.BaseTime[side] : 0;
}

bool RunClock(TGameClock& c, int side, int64_t now) {
  const int64_t elapsed = std::max<int64_t>(0, now - c.LastTick);
  c.LastTick = now;
  int64_t value = c.Clock[side];
  value += c.MovesPerControl != 0 ? elapsed : -elapsed;
  if (value < 0) {
    c.ClockRunning = false;
    c.Clock[side] = 0;
    return true;
  }
  c.Clock[side] = static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
  return false;
}

std::string ClockText(int32_t centiseconds) {
  const int32_t secs = std::max<int32_t>(0, centiseconds) / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
  // One hour digit below ten hours.
  return text[0] == '0' ? std::string(text + 1) : std::string(text);
}

std::string ClockLabel(const TGameClock& c) { return ClockText(c.Clock[0]) + " " + ClockText(c.Clock[1]); }

TTimeBudget EngineTimeBudget(const TGameClock& c, int sideToMove, TypeOfGame t) {
  const int side = sideToMove == 0 ? 0 : 1;
  TTimeBudget b;
  if (c.MovesPerControl == 0) {
    const int64_t r = std::max<int32_t>(0, c.Clock[side]);
    int d = 15;
    if (t == kEnglish || t == kItalian) d = 30;
    if (t == kInternational || t == kFrisian || t == kCanadian) d = 40;
    b.Target = r / d;
    b.Maximum = r / 3;
  } else {
    const int64_t base = c.BaseTime[side];
    b.Target = base / c.MovesPerControl;
    b.Maximum = 2 * base / c.MovesPerControl;
  }
  return b;
}

std::string TimeControlText(const TGameClock& c) {
  if (c.MovesPerControl > 0) {
    return std::to_string(c.BaseTime[0] / 100) + " s / " +
           (c.MovesPerControl != 1 ? std::to_string(c.MovesPerControl) : std::string()) + "m";
  }
  return std::to_string(c.BaseTime[0] / 6000) + " min";
}

}  // namespace veltra
