#pragma once
// Delayed calls of named operations and timed routines (C++20 coroutines), both on the scaled
// game clock: at time scale 0 neither advances.

#include <coroutine>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/handle.h"
#include "platform/registry.h"

namespace citybus {

class Component;

// Something a routine can wait for, such as a web request.
class Pending {
 public:
  virtual ~Pending() = default;
  virtual bool isDone() const = 0;
};

struct Seconds {
  float value;
};
struct NextFrame {};

// A timed routine: `Routine run() { co_await Seconds{3.5}; ... co_await request; }`.
// It starts when handed to the scheduler and dies with the component that owns it, or when
// that component's object is deactivated.
class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Until, Frame, Request };
    Wait wait = Wait::None;
    double wakeAt = 0;
    const Pending* request = nullptr;
    const GameClock* clock = nullptr;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Awaiter {
      bool ready;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(Seconds s);
    Awaiter await_transform(NextFrame);
    Awaiter await_transform(const Pending& request);
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  ~Routine();

  std::coroutine_handle<promise_type> release() {
    auto h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

class Scheduler {
 public:
  explicit Scheduler(const GameClock& clock) : clock_(clock) {}
  ~Scheduler();

  // Schedules the named operation (taking no argument) of `target`; false, with a log line,
  // when the type has no such operation.
  bool invoke(Component& target, std::string_view operation, float delay);
  bool invokeRepeating(Component& target, std::string_view operation, float delay, float period);
  // Starts a routine at once; it runs until its first wait.
  void start(Component& owner, Routine routine);

  // Runs the delayed calls and routines that are due; nothing at time scale 0.
  void runDue();

  size_t pendingCalls() const { return calls_.size(); }
  size_t runningRoutines() const { return routines_.size(); }

 private:
  struct Call {
    double due;
    uint64_t order;
    Ref<Component> target;
    const Operation* operation;
    float period;  // < 0: once
  };
  struct Running {
    Ref<Component> owner;
    std::coroutine_handle<Routine::promise_type> handle;
  };
  bool schedule(Component& target, std::string_view operation, float delay, float period);
  static bool later(const Call& a, const Call& b);
  bool resumeIfDue(Running& r);

  const GameClock& clock_;
  std::vector<Call> calls_;  // a min-heap on (due, order)
  std::vector<Call> due_;    // kept between frames so that running calls does not allocate
  uint64_t order_ = 0;
  std::vector<Running> routines_;
};

}  // namespace citybus
