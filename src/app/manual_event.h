// A manual-reset event: once set it stays set, waking every waiter, until
// it is reset. `EngineIdle` of the game window is one: set while no engine
// worker runs; a starter resets it and the worker sets it as its last action.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace veltra {

class TManualResetEvent {
 public:
  explicit TManualResetEvent(bool initiallySet) : set_(initiallySet) {}

  // Notifies under the lock: a waiter returns only after this call is done
  // with the event, so the thread that sets it as its last action never
  // touches an event that a woken waiter has already destroyed.
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
  }
  // Waits until the event is set.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
  }
  // Waits at most `timeout`; true when the event is set.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace veltra
