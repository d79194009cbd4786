/*
 * Runs delayed operation calls and coroutine routines against the game clock. Calls sit in a heap
 * and routines in a list; runDue runs the due calls first, then resumes the routines whose wait
 * has ended. A co_await that must wait leaves a note in the promise through await_transform, and
 * resumeIfDue checks that note on later passes. The scheduler owns a coroutine frame from start
 * until the routine ends or its owner is gone or inactive.
 */
#include "platform/scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/log.h"
#include "platform/scene.h"

namespace citybus {

// After this returns the coroutine stops at its final suspend, so done() is true and a failed
// routine is destroyed like a finished one.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::error(std::string("a timed routine ended on an error: ") + e.what());
  } catch (...) {
    log::error("a timed routine ended on an unknown error");
  }
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(Seconds s) {
  if (s.value <= 0) return await_transform(NextFrame{});
  wait = Wait::Until;
  wakeAt = clock->time() + s.value;
  return {false};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  // A wait begun in frame 10 ends once the count reaches 11.
  wakeAt = static_cast<double>(clock->frameCount());
  return {false};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(const Pending& r) {
  if (r.isDone()) return {true};
  wait = Wait::Request;
  // Just the address is kept, so the request must outlive the wait.
  request = &r;
  return {false};
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

Scheduler::~Scheduler() {
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
}

bool Scheduler::invoke(Component& target, std::string_view operation, float delay) {
  return schedule(target, operation, delay, -1.0f);
}

bool Scheduler::invokeRepeating(Component& target, std::string_view operation, float delay,
                                float period) {
  return schedule(target, operation, delay, std::max(period, 0.0f));
}

bool Scheduler::schedule(Component& target, std::string_view operation, float delay,
                         float period) {
  const Operation* op = target.type().operation(operation);
  if (!op || op->arg != ArgKind::None) {
    log::error("delayed call: " + target.type().name + " has no operation \"" +
               std::string(operation) + "\" taking no argument");
    return false;
  }
  calls_.push_back({clock_.time() + std::max(delay, 0.0f), order_++, Ref<Component>(&target), op,
                    period});
  std::push_heap(calls_.begin(), calls_.end(), later);
  return true;
}

// The comparison is reversed because the standard heap puts the largest first; equal due times run
// in scheduling order.
bool Scheduler::later(const Call& a, const Call& b) {
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}

void Scheduler::start(Component& owner, Routine routine) {
  auto h = routine.release();
  if (!h) return;
  // Set before resume, because the first co_await may read the clock.
  h.promise().clock = &clock_;
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({Ref<Component>(&owner), h});
}

bool Scheduler::resumeIfDue(Running& r) {
  Component* owner = r.owner.get();
  auto h = r.handle;
  if (!owner || !owner->object().activeInHierarchy()) return false;
  auto& p = h.promise();
  bool due = false;
  switch (p.wait) {
    case Routine::promise_type::Wait::Until: due = clock_.time() >= p.wakeAt - 1e-9; break;
    case Routine::promise_type::Wait::Frame:
      due = static_cast<double>(clock_.frameCount()) > p.wakeAt;
      break;
    case Routine::promise_type::Wait::Request: due = p.request->isDone(); break;
    case Routine::promise_type::Wait::None: due = true; break;
  }
  if (due) {
    p.wait = Routine::promise_type::Wait::None;
    h.resume();
  }
  return !h.done();
}

void Scheduler::runDue() {
  if (clock_.timeScale() <= 0) return;

  due_.clear();
  // Due calls are taken out before the first one runs, so a zero-delay call made by an operation
  // waits for the next pass.
  while (!calls_.empty() && calls_.front().due <= clock_.time() + 1e-9) {
    std::pop_heap(calls_.begin(), calls_.end(), later);
    due_.push_back(std::move(calls_.back()));
    calls_.pop_back();
  }
  for (auto& c : due_) {
    Component* target = c.target.get();
    if (!target) continue;
    c.operation->call(*target, Argument{});
    if (c.period >= 0 && c.target) {
      // Counted from the old due time: due 1.0, period 0.5, run at 2.1 gives 1.5, which runs on
      // the next pass.
      c.due += std::max(c.period, 1e-4f);
      c.order = order_++;
      calls_.push_back(std::move(c));
      std::push_heap(calls_.begin(), calls_.end(), later);
    }
  }
  due_.clear();

  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy, because a resumed routine may call start and make the vector reallocate.
    Running r = routines_[i];
    if (!resumeIfDue(r)) {
      r.handle.destroy();
      routines_[i].handle = nullptr;
    }
  }
  std::erase_if(routines_, [](const Running& r) { return !r.handle; });
}

}  // namespace citybus
