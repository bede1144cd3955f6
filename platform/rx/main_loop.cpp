// The main loop's dispatcher, frame hooks and virtual-time timers.
#include "platform/rx/main_loop.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdio>
#include <utility>

namespace rx {
namespace {

// Timers this close to a step's time count as due, so stepping 0.1 ten times reaches 1.0.
constexpr double kTimeEpsilon = 1e-9;

void PrintError(const std::string& what, std::exception_ptr error) {
  std::string text = "unknown failure";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "rx: %s failed: %s\n", what.c_str(), text.c_str());
}

}  // namespace

MainLoop& MainLoop::Current() {
  static MainLoop loop;
  return loop;
}

MainLoop::MainLoop() : errorHandler_(PrintError), mainThread_(std::this_thread::get_id()) {}

void MainLoop::Post(std::function<void()> work) {
  if (!work) return;
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(work));
}

void MainLoop::RunPending() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    RunGuarded("posted work", work);
  }
}

void MainLoop::RunGuarded(const char* what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    ReportError(what, std::current_exception());
  }
}

void MainLoop::Advance(double seconds) {
  if (!std::isfinite(seconds)) throw std::invalid_argument("rx::MainLoop::Advance: the time step must be finite");
  RunPending();
  double target;
  {
    std::lock_guard lock(mutex_);
    target = now_ + std::max(0.0, seconds);
  }
  for (bool first = true;; first = false) {
    double stepTime = target;
    double dt;
    std::vector<std::shared_ptr<Hook>> hooks;
    {
      std::lock_guard lock(mutex_);
      if (!first && now_ >= target) break;
      // The first sub-step also takes timers already due; later ones stop only at future times
      // (timers that fell due inside a sub-step fire at the next one).
      for (auto& [id, t] : timers_) {
        double due = t->Due();
        if (due > target + kTimeEpsilon) continue;
        if (first || due > now_ + kTimeEpsilon) stepTime = std::min(stepTime, std::max(due, now_));
      }
      dt = stepTime - now_;
      now_ = stepTime;
      ++step_;
      hooks = hooks_;
    }
    for (auto& h : hooks) {
      if (h->active) RunGuarded("frame hook", [&] { h->fn(dt); });
    }
    FireDueTimers();
    RunPending();
  }
}

void MainLoop::FireDueTimers() {
  std::vector<std::shared_ptr<TimerRecord>> due;
  std::uint64_t step;
  {
    std::lock_guard lock(mutex_);
    step = step_;
    for (auto& [id, t] : timers_) {
      if (t->bornStep < step && t->Due() <= now_ + kTimeEpsilon) due.push_back(t);
    }
  }
  // By due time, ties in creation order (ids grow with creation).
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->Due() < b->Due(); });
  for (auto& t : due) {
    long n;
    {
      std::lock_guard lock(mutex_);
      if (!t->active) continue;  // cancelled by an earlier timer of this step
      n = t->count++;
      if (t->period <= 0) {
        t->active = false;
        timers_.erase(t->id);
      }
    }
    RunGuarded("timer", [&] { t->tick(n); });
  }
}

double MainLoop::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool MainLoop::IsMainThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

std::size_t MainLoop::AddFrameHook(std::function<void(double dt)> hook) {
  auto h = std::make_shared<Hook>();
  h->fn = std::move(hook);
  std::lock_guard lock(mutex_);
  h->id = nextHookId_++;
  hooks_.push_back(h);
  return h->id;
}

void MainLoop::RemoveFrameHook(std::size_t id) {
  std::lock_guard lock(mutex_);
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->active = false;
      hooks_.erase(it);
      return;
    }
  }
}

void MainLoop::SetErrorHandler(std::function<void(const std::string&, std::exception_ptr)> handler) {
  std::lock_guard lock(mutex_);
  errorHandler_ = handler ? std::move(handler) : PrintError;
}

void MainLoop::ReportError(const std::string& what, std::exception_ptr error) const {
  std::function<void(const std::string&, std::exception_ptr)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = errorHandler_;
  }
  try {
    handler(what, error);
  } catch (...) {
    PrintError(what, error);  // a failing handler must not take the loop down
  }
}

void MainLoop::Reset() {
  std::deque<std::function<void()>> posted;
  std::map<std::uint64_t, std::shared_ptr<TimerRecord>> timers;
  {
    std::lock_guard lock(mutex_);
    posted.swap(posted_);
    timers.swap(timers_);
    for (auto& [id, t] : timers) t->active = false;
    now_ = 0;
    mainThread_ = std::this_thread::get_id();
  }
  // The dropped work and timers are destroyed here, outside the lock: their captures may
  // dispose subscriptions that call back into the loop.
}

std::size_t MainLoop::PendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::uint64_t MainLoop::ScheduleTimer(double dueSeconds, double periodSeconds, std::function<void(long)> tick) {
  auto t = std::make_shared<TimerRecord>();
  t->period = periodSeconds;
  t->tick = std::move(tick);
  std::lock_guard lock(mutex_);
  t->id = nextTimerId_++;
  t->first = now_ + std::max(0.0, dueSeconds);
  t->bornStep = step_;
  timers_.emplace(t->id, t);
  return t->id;
}

void MainLoop::CancelTimer(std::uint64_t id) {
  std::shared_ptr<TimerRecord> t;
  {
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    t = it->second;
    t->active = false;
    timers_.erase(it);
  }
  // t (and the tick's captures) may be released here, outside the lock.
}

}  // namespace rx
