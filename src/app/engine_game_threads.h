// The engine-game workers of the main window: `TAutoPlayThread` (Coach /
// "Autoplay"), `TEnginesMatchThread` ("Engines Match") and
// `TEnginestOURNThread` ("Engines Tourn").
//
// Each runs on the engine worker of `TEngineThreads`, so it shares the stop
// request, the batch stop flag and `EngineIdle` with the analysis threads:
// at most one engine thread runs, STOP (and StopEngine) ends the work
// between moves, and every worker sets `EngineFinished` and, as its very
// last action, `EngineIdle`. A worker plays on its own copy of the window's
// current game and hands the game and its clocks to the window after every
// move (`PostEngineGame`); the window refuses edits of the game meanwhile.
#pragma once

#include <memory>
#include <string>

#include "app/analysis_thread.h"
#include "app/engine_games.h"
#include "app/game_window.h"

namespace veltra {

// Shows an engine game in the window: the game and clocks after each move,
// texts through PostUiMessage.
class TWindowEngineSink : public TEngineGamesSink {
 public:
  TWindowEngineSink(TGameWindow& window, int gameIndex) : window_(window), gameIndex_(gameIndex) {}
  void GameChanged(const TGame& game, const TEngineClock& clock) override;
  void Message(const std::string& text, bool toPanel) override;

 private:
  TGameWindow& window_;
  int gameIndex_;
};

// What every engine-game worker takes from the window when it starts.
struct TEngineGamesStart {
  int GameIndex = 0;
  uint8_t Level = 50;
  TEngineClock Clock;
  int BookLevel = 2;
  uint32_t Seed = 0;
  TEngineGameTexts Texts;
};
// The window's current game index, level, time control (clocks reset) and texts.
TEngineGamesStart EngineGamesStart(const TGameWindow& window);

class TAutoPlayThread {
 public:
  struct Input {
    TEngineGamesStart Start;
    TGame Game;            // the window's current game
    TEngineParams Params;  // the variant's engine, on both sides
  };
  TAutoPlayThread(TGameWindow& window, TEngineShared& shared, Input input);
  void Execute();

 private:
  TGameWindow& window_;
  TEngineShared& shared_;
  Input in_;
};

class TEnginesMatchThread {
 public:
  struct Input {
    TEngineGamesStart Start;
    TEnginesMatchOptions Options;
    std::shared_ptr<TVeltraDB> Sortition;  // open; closed by the worker at its end
    std::shared_ptr<TVeltraDB> Games;
  };
  TEnginesMatchThread(TGameWindow& window, TEngineShared& shared, Input input);
  void Execute();

 private:
  TGameWindow& window_;
  TEngineShared& shared_;
  Input in_;
};

class TEnginestOURNThread {
 public:
  struct Input {
    TEngineGamesStart Start;
    TEnginesTournamentOptions Options;
    std::shared_ptr<TVeltraDB> Sortition;
    std::shared_ptr<TVeltraDB> Games;
  };
  TEnginestOURNThread(TGameWindow& window, TEngineShared& shared, Input input);
  void Execute();

 private:
  TGameWindow& window_;
  TEngineShared& shared_;
  Input in_;
};

// Start the workers after the window's PrepareEngineGames and the dialogs:
// EngineIdle is reset and the worker started; false (EngineIdle set again,
// the STOP button back) when it could not start.
bool StartAutoplay(TGameWindow& window, TEngineThreads& threads);
bool StartEnginesMatch(TGameWindow& window, TEngineThreads& threads, TEnginesMatchThread::Input input);
bool StartEnginesTournament(TGameWindow& window, TEngineThreads& threads, TEnginestOURNThread::Input input);

}  // namespace veltra
