#include "engine/engine.h"

#include <algorithm>
#include <chrono>

namespace veltra {

std::string EngineParamsProblem(const TEngineParams& params) {
  const TEvalFuncNew& ef = params.EvalFunc;
  const bool empty = ef.Patt.empty() && std::all_of(ef.Param.begin(), ef.Param.end(), [](const auto& stage) {
    return std::all_of(stage.begin(), stage.end(), [](int16_t v) { return v == 0; });
  });
  if (params.Engine == 1 && empty) {
    return "no engine parameter file was read" +
           (params.EngineName.empty() ? std::string() : " (" + params.EngineName + ")") +
           ": the engine cannot search without one";
  }
  return std::string();
}

bool TEngine::Go(const TGame& game, const TEngineParams& params, uint8_t maxDepth, bool force, int64_t maxTime,
                 int64_t targetTime) {
  Stop();
  if (!EngineParamsProblem(params).empty()) return false;
  game_ = game;
  params_ = params;
  best_ = TMove();
  StopSearch = 0;
  {
    // No progress of an earlier search is shown for this one.
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.Depth.clear();
    SearchInfo.DepthProgress.clear();
    SearchInfo.PV.clear();
    SearchInfo.Eval = TEval();
    SearchInfo.Updated = false;
  }
  running_ = true;
  worker_ = std::thread([this, maxDepth, force, maxTime, targetTime] {
    SearchDriver(game_, best_, maxDepth, force, params_, maxTime, targetTime);
    running_ = false;
  });
  return true;
}

void TEngine::Stop() {
  if (worker_.joinable()) {
    // The driver clears the stop request when it starts: repeat it until
    // the search has ended.
    while (running_.load()) {
      StopSearch = 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker_.join();
  }
  running_ = false;
}

void TEngine::Wait() {
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

TMove TEngine::BestMove() const {
  std::lock_guard<std::mutex> lock(EngineLock);
  return best_;
}

bool TEngine::PollInfo(const std::function<void(const TSearchInfo&)>& show) {
  std::lock_guard<std::mutex> lock(EngineLock);
  if (!SearchInfo.Updated) return false;
  SearchInfo.Updated = false;
  show(SearchInfo);
  return true;
}

}  // namespace veltra
