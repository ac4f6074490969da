#include "app/engine_game_threads.h"

#include <utility>

#include "app/settings.h"
#include "engine/book/book.h"

namespace veltra {
namespace {

// The end of every engine-game worker: the game is the window's again, the
// STOP button turns back, and EngineIdle is signalled last.
void finish(TGameWindow& window, TEngineShared& shared) {
  shared.GameAnalysis = false;
  window.EngineFinished = true;
  window.EngineIdle.Set();
}

TEngineGameEnv makeEnv(TEngineShared& shared, TEngineGamesSink& sink, const TEngineGamesStart& start) {
  TEngineGameEnv env;
  env.Shared = &shared;
  env.Sink = &sink;
  env.Level = start.Level;
  env.Clock = start.Clock;
  env.BookLevel = start.BookLevel;
  env.Random.seed(start.Seed);
  env.Texts = start.Texts;
  return env;
}

template <typename Thread>
bool startWorker(TGameWindow& window, TEngineThreads& threads, typename Thread::Input input) {
  window.EngineIdle.Reset();
  auto in = std::make_shared<typename Thread::Input>(std::move(input));
  if (threads.StartEngineGames([&window, in](TEngineShared& shared) { Thread(window, shared, std::move(*in)).Execute(); }))
    return true;
  window.EngineIdle.Set();
  window.EngineFinished = true;
  return false;
}

}  // namespace

void TWindowEngineSink::GameChanged(const TGame& game, const TEngineClock& clock) {
  window_.PostEngineGame(gameIndex_, game, clock.Clock);
}

void TWindowEngineSink::Message(const std::string& text, bool toPanel) { window_.PostUiMessage(text, toPanel); }

TEngineGamesStart EngineGamesStart(const TGameWindow& window) {
  TEngineGamesStart s;
  s.GameIndex = window.CurGame;
  s.Level = window.SearchLevel;
  s.Clock.BaseTime = window.Clock.BaseTime;
  s.Clock.MovesPerControl = window.Clock.MovesPerControl;
  s.Clock.Reset();
  s.BookLevel = BookSettings.BookLevel;
  s.Seed = window.RandomBelow ? window.RandomBelow(0xFFFFFFFFu) : std::random_device{}();
  s.Texts = CurrentEngineGameTexts();
  return s;
}

// ---- Autoplay ------------------------------------------------------------------------

TAutoPlayThread::TAutoPlayThread(TGameWindow& window, TEngineShared& shared, Input input)
    : window_(window), shared_(shared), in_(std::move(input)) {}

void TAutoPlayThread::Execute() {
  try {
    TWindowEngineSink sink(window_, in_.Start.GameIndex);
    TEngineGameEnv env = makeEnv(shared_, sink, in_.Start);
    PlayEngineGame(in_.Game, in_.Params, in_.Params, false, env);
  } catch (...) {
    window_.PostUiMessage("!!! Exception in PlayMove!!!", false);
  }
  finish(window_, shared_);
}

bool StartAutoplay(TGameWindow& window, TEngineThreads& threads) {
  window.StopEngine();
  TAutoPlayThread::Input in;
  in.Start = EngineGamesStart(window);
  // The clocks start from the time control; the game goes on from where it stands.
  in.Game = window.Game();
  const TypeOfGame t = in.Game.Header.TypeOfGame;
  if (!IsValidVariant(t)) {
    window.EngineFinished = true;
    return false;
  }
  in.Params = VariantEngines[t];
  return startWorker<TAutoPlayThread>(window, threads, std::move(in));
}

// ---- Engine match --------------------------------------------------------------------

TEnginesMatchThread::TEnginesMatchThread(TGameWindow& window, TEngineShared& shared, Input input)
    : window_(window), shared_(shared), in_(std::move(input)) {}

void TEnginesMatchThread::Execute() {
  try {
    TWindowEngineSink sink(window_, in_.Start.GameIndex);
    TEngineGameEnv env = makeEnv(shared_, sink, in_.Start);
    RunEnginesMatch(in_.Options, *in_.Sortition, *in_.Games, env);
  } catch (...) {
    window_.PostUiMessage("!!! Exception in PlayMove!!!", false);
  }
  CloseDatabase(*in_.Sortition);
  CloseDatabase(*in_.Games);
  finish(window_, shared_);
}

bool StartEnginesMatch(TGameWindow& window, TEngineThreads& threads, TEnginesMatchThread::Input input) {
  window.StopEngine();
  input.Start = EngineGamesStart(window);
  return startWorker<TEnginesMatchThread>(window, threads, std::move(input));
}

// ---- Engine tournament ---------------------------------------------------------------

TEnginestOURNThread::TEnginestOURNThread(TGameWindow& window, TEngineShared& shared, Input input)
    : window_(window), shared_(shared), in_(std::move(input)) {}

void TEnginestOURNThread::Execute() {
  try {
    TWindowEngineSink sink(window_, in_.Start.GameIndex);
    TEngineGameEnv env = makeEnv(shared_, sink, in_.Start);
    RunEnginesTournament(in_.Options, *in_.Sortition, *in_.Games, env);
  } catch (...) {
    window_.PostUiMessage("!!! Exception in PlayMove!!!", false);
  }
  CloseDatabase(*in_.Sortition);
  CloseDatabase(*in_.Games);
  finish(window_, shared_);
}

bool StartEnginesTournament(TGameWindow& window, TEngineThreads& threads, TEnginestOURNThread::Input input) {
  window.StopEngine();
  input.Start = EngineGamesStart(window);
  return startWorker<TEnginestOURNThread>(window, threads, std::move(input));
}

}  // namespace veltra
