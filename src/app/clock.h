// The game clock, the time controls and the engine's levels.
//
// Times are hundredths of a second. Side 0 is the side that moves first
// (internal White; English and Pool call it Black). With `MovesPerControl`
// 0 the clocks count down from the base time of the whole game and a clock
// that falls below zero loses the game; with N > 0 ("seconds per move") the
// clocks count up from zero and never run out, and the engine aims at the
// base time per move.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "rules/variants.h"

namespace veltra {

// The six levels of the Time / Level menu: captions are language texts
// 227..232, values are the search level handed to the search driver.
struct TLevel {
  int Text;       // language text of the menu item
  uint8_t Value;  // SearchLevel
};
inline constexpr std::array<TLevel, 6> kLevels{{
    {227, 50},  // Grandmaster
    {228, 15},  // Master
    {229, 13},  // Candidate
    {230, 11},  // Level A
    {231, 9},   // Level B
    {232, 7},   // Level C
}};
// Analysis in Analysis/view mode always searches at this level.
inline constexpr uint8_t kAnalysisLevel = 49;

// The time controls of the Time menu, in menu order; the last item is
// "Set time", whose values come from its dialog.
struct TTimeControl {
  int32_t BaseTime;         // per side
  int32_t MovesPerControl;  // 0: whole game
};
inline constexpr std::array<TTimeControl, 11> kTimeControls{{
    {18000, 0},   // 3 minutes (ticked at start)
    {30000, 0},   // 5 minutes
    {60000, 0},   // 10 minutes
    {180000, 0},  // 30 minutes
    {360000, 0},  // 60 minutes
    {100, 1},     // 1 sec
    {300, 1},     // 3 sec
    {500, 1},     // 5 sec
    {1000, 1},    // 10 sec
    {1500, 1},    // 15 sec
    {3000, 1},    // 30sec
}};
// Menu index of "Set time" (after the fixed items).
inline constexpr int kSetTimeIndex = static_cast<int>(kTimeControls.size());

// The fields of the Set time dialog: minutes and seconds per side (side 0
// first) and the moves per control (0 = all).
struct TSetTime {
  std::array<int32_t, 2> Minutes{3, 3};
  std::array<int32_t, 2> Seconds{0, 0};
  int32_t Moves = 0;
};
// Limits of the dialog's fields, so that no clock value overflows.
inline constexpr int32_t kMaxSetMinutes = 99999;
inline constexpr int32_t kMaxSetMoves = 9999;

// The clock state of the game window. `ClockRunning` is also switched off by
// the end-of-game rules, which an engine worker applies.
struct TGameClock {
  std::atomic<bool> ClockRunning{false};
  std::array<int32_t, 2> Clock{18000, 18000};     // per side
  std::array<int32_t, 2> BaseTime{18000, 18000};  // per side
  int32_t MovesPerControl = 0;                    // 0: the whole game
  int64_t LastTick = 0;                           // time stamp of the last update
};

// Base times of the Set time dialog's fields (minutes x 6000 + seconds x 100,
// fields out of range clamped).
std::array<int32_t, 2> SetTimeBases(const TSetTime& s);

// The clocks at the start of a game: the base times when counting down,
// zero when counting up.
void ResetClocks(TGameClock& c);

// Runs the clock of `side` by the time since LastTick (LastTick becomes
// `now`). Returns true when that clock fell below zero: the clock is then
// stopped and set to zero. A clock that counts up never runs out. A time
// stamp earlier than LastTick (the wall clock was set back) counts as no
// time passed.
bool RunClock(TGameClock& c, int side, int64_t now);

// One clock as "h:mm:ss" (hours, minutes and seconds of the hundredths,
// truncated; ten hours and more show all their digits).
std::string ClockText(int32_t centiseconds);
// The clock label: side 0, a space, side 1.
std::string ClockLabel(const TGameClock& c);

// What the engine may spend on one move in Play mode.
struct TTimeBudget {
  int64_t Target = 0;   // aim
  int64_t Maximum = 0;  // never more
};
// Counting down: target = clock of the side to move / d (30 for English and
// Italian, 40 for International, Frisian and Canadian, 15 otherwise), maximum
// = clock / 3. Counting up with N moves per control: target = base / N,
// maximum = 2 x base / N.
TTimeBudget EngineTimeBudget(const TGameClock& c, int sideToMove, TypeOfGame t);

// The time control as the Tournament field of a new game shows it after
// "New Game ": "3 min", or "10 s / m", "60 s / 40m".
std::string TimeControlText(const TGameClock& c);

}  // namespace veltra
