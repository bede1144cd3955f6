// The engine's frame update and the handle operations (play, pause, kill, building sequences).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "platform/tween/detail/node.hpp"

namespace tween {

using detail::Access;
using detail::kEps;
using detail::Node;
using detail::SequenceNode;
using detail::State;
using detail::Step;

namespace {

// Roots played from callbacks that one update still takes on, beyond those it started with;
// the rest wait for the next update (a chain of instant sequences playing one another cannot
// freeze the frame).
constexpr std::size_t kMaxChainedPerUpdate = 10000;

// Both states are for good: Start, Restart and KillRoot ignore a node that has reached one, so at
// most one of its two end callbacks runs.
bool IsFinal(State s) { return s == State::Completed || s == State::Killed; }

void CheckSeconds(double seconds, const char* what) {
  if (!(seconds >= 0) || std::isinf(seconds)) {
    throw std::invalid_argument(std::string("tween: ") + what + " must be a finite number of seconds >= 0");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Engine

void Engine::Update(double seconds) {
  if (updating_) {
    ReportError(
        "tween::Engine::Update",
        std::make_exception_ptr(std::logic_error("tween: Update called from inside an update; ignored")));
    return;
  }
  // A bad step counts as 0 seconds but the update still runs, so tweens started since the last one
  // take their first step and zero-length ones can finish.
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
  ++frame_;
  frameSeconds_ = seconds;
  offset_ = 0;
  updating_ = true;
  playedDuringUpdate_ = false;
  // Runs on each way out, exceptions included. updating_ has to be off before Compact(): a kill
  // made while nodes are being released would otherwise go to the graveyard and wait for the next
  // update.
  struct Finish {
    Engine& e;
    ~Finish() {
      e.updating_ = false;
      e.offset_ = 0;
      e.Compact();
    }
  } finish{*this};

  std::size_t budget = active_.size() + kMaxChainedPerUpdate;
  bool again = true;
  while (again && budget > 0) {
    again = false;
    // By index, with the size read again each time, since Start() may append and reallocate the
    // list. Nodes appended during the walk are reached in the same pass.
    for (std::size_t i = 0; i < active_.size() && budget > 0; ++i) {
      const std::shared_ptr<Node> node = active_[i];  // a copy: the list may grow meanwhile
      // The stamp gives each root at most one step per update, however many passes there are.
      if (node->parent || node->state != State::Playing || node->processedFrame == frame_) continue;
      --budget;
      node->processedFrame = frame_;
      // A node played 0.3 s into a 0.5 s update is stepped by the remaining 0.2 s.
      const double start = node->playedFrame == frame_ ? std::min(node->playOffset, seconds) : 0.0;
      StepRoot(*node, seconds - start, start);
    }
    // Items played during this pass at a place the pass had already gone by get their turn now.
    if (playedDuringUpdate_) {
      // Needed for roots already in the list: if A is paused at index 0 and a callback of B at
      // index 1 resumes it, the walk has gone past A.
      playedDuringUpdate_ = false;
      again = true;
    }
  }
}

void Engine::StepRoot(Node& root, double seconds, double offset) {
  if (!root.LinkAlive()) {
    KillRoot(root);
    return;
  }
  const double before = root.elapsed;
  const double length = root.Length();
  double after = before + seconds;
  const bool ends = after >= length - kEps;
  // The overshoot is cut off: 0.95 plus 0.1 on a length of 1 gives 1, not 1.05.
  if (ends) after = length;
  root.elapsed = after;
  // The base turns local time into time inside the update: with before at 0.8 and offset 0, local
  // time 1 maps to 0.2.
  const detail::Clock clock{offset - before, true, offset + seconds};
  offset_ = offset;
  root.advancing = true;
  Step step = Step::Running;
  try {
    step = root.Advance(after, clock);
  } catch (...) {
    root.advancing = false;
    ReportError("a tween's target", std::current_exception());
    KillRoot(root);
    return;
  }
  root.advancing = false;
  if (step == Step::Dead) {
    KillRoot(root);
    return;
  }
  // A restart asked for by a callback waits until Advance() has returned, since it would rewind
  // the timeline under the walk. processedFrame already carries this frame, so the new run takes
  // its first step in the next update. A root killed in the same step stays killed.
  if (root.restartPending) {
    root.restartPending = false;
    if (!IsFinal(root.state)) {
      root.elapsed = 0;
      root.Rewind();
      root.state = State::Idle;
      Start(root);
    }
    return;
  }
  // A callback may have paused the root in the very step that reached the end. It then keeps its
  // full elapsed time and completes on its next step after Play().
  if (root.state != State::Playing || !ends) return;
  // The completion callback runs as of the moment the end was reached. For a 1 s tween at 0.8 and
  // an update of 0.5 s that is 0.2, so a tween created there without a delay moves 0.3 s in the
  // same update.
  offset_ = std::clamp(clock.At(length), 0.0, frameSeconds_);
  Complete(root);
}

void Engine::Start(Node& root) {
  if (root.parent || IsFinal(root.state) || root.state == State::Playing) return;
  // Each loop would take no time and the end would never come. Checked before the state changes,
  // so a refused node is not marked as playing.
  if (root.loops < 0 && root.duration <= kEps) {
    throw std::invalid_argument("tween: a timeline of zero length cannot loop without end");
  }
  root.state = State::Playing;
  if (updating_) {
    root.playedFrame = frame_;
    root.playOffset = offset_;
    playedDuringUpdate_ = true;
  }
  // A node paused and resumed before Compact() is still in the list; the flag keeps it from being
  // entered twice.
  if (!root.inEngine) {
    root.inEngine = true;
    active_.push_back(root.shared_from_this());
  }
}

void Engine::Complete(Node& root) {
  root.state = State::Completed;
  std::function<void()> callback;
  // Moved out before Bury(), which may release the node and its callbacks. The state is already
  // final, so a Kill() inside the callback does nothing.
  if (root.extras) callback = std::move(root.extras->onComplete);
  Bury(root);
  Invoke(callback, "a completion callback");
}

void Engine::KillRoot(Node& root) {
  if (root.parent || IsFinal(root.state)) return;
  const auto keep = root.shared_from_this();  // the kill callback may drop the last handle
  root.state = State::Killed;
  std::function<void()> callback;
  if (root.extras) callback = std::move(root.extras->onKill);
  Bury(root);
  Invoke(callback, "a kill callback");
}

void Engine::Bury(Node& root) {
  // During an update something may still be running inside the node (its own callback): release
  // it when the update ends. Outside an update nothing is.
  if (updating_) {
    graveyard_.push_back(root.shared_from_this());
  } else {
    const auto keep = root.shared_from_this();
    root.Release(root.state);
  }
}

void Engine::Invoke(const std::function<void()>& callback, const char* what) {
  if (!callback) return;
  try {
    callback();
  } catch (...) {
    ReportError(what, std::current_exception());
  }
}

void Engine::Compact() {
  // Paused nodes leave the list as well, and from then on it no longer keeps them alive. inEngine
  // must be cleared with them, or Start() would not put them back on Play().
  std::erase_if(active_, [](const std::shared_ptr<Node>& n) {
    const bool drop = n->parent != nullptr || n->state != State::Playing;
    if (drop) n->inEngine = false;
    return drop;
  });
  // Releasing may destroy nodes whose destructors touch others; take the list out first.
  auto dead = std::move(graveyard_);
  graveyard_.clear();
  for (auto& n : dead) n->Release(n->state);
}

void Engine::KillAll() {
  // A copy, since kill callbacks can change the list. Tweens they start are not in it and survive;
  // the state is checked again because one callback may have killed a later entry.
  const auto playing = active_;
  for (const auto& n : playing) {
    if (n->state == State::Playing) KillRoot(*n);
  }
}

std::size_t Engine::PlayingCount() const {
  return static_cast<std::size_t>(std::count_if(active_.begin(), active_.end(), [](const auto& n) {
    return n->parent == nullptr && n->state == State::Playing;
  }));
}

void Engine::SetErrorHandler(std::function<void(const std::string&, std::exception_ptr)> handler) {
  errorHandler_ = std::move(handler);
}

void Engine::ReportError(const std::string& what, std::exception_ptr error) const {
  if (errorHandler_) {
    errorHandler_(what, error);
    return;
  }
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::cerr << "tween: failure in " << what << ": " << e.what() << '\n';
  } catch (...) {
    std::cerr << "tween: failure in " << what << '\n';
  }
}

// ---------------------------------------------------------------------------------------------
// Handle

bool Handle::IsAlive() const { return node_ && !IsFinal(node_->Root()->state); }
// Asked of the root, so a tween inside a sequence answers for the outermost sequence.
bool Handle::IsPlaying() const { return node_ && node_->Root()->state == State::Playing; }
bool Handle::IsComplete() const { return node_ && node_->Root()->state == State::Completed; }
bool Handle::IsKilled() const { return node_ && node_->Root()->state == State::Killed; }

double Handle::Duration(bool includeLoops) const {
  if (!node_) return 0;
  return includeLoops ? node_->LoopsLength() : node_->duration;
}

int Handle::Loops() const { return node_ ? node_->loops : 0; }

double Handle::Elapsed() const { return node_ && !node_->parent ? node_->elapsed : 0; }

void Handle::Play() const {
  if (!node_ || node_->parent) return;
  if (node_->state == State::Paused || node_->state == State::Idle) Access::Start(*node_->engine, *node_);
}

void Handle::Pause() const {
  if (node_ && !node_->parent && node_->state == State::Playing) node_->state = State::Paused;
}

void Handle::Restart() const {
  if (!node_ || node_->parent || IsFinal(node_->state)) return;
  if (node_->loops < 0 && node_->duration <= kEps) {
    throw std::invalid_argument("tween: a timeline of zero length cannot loop without end");
  }
  if (node_->advancing) {
    node_->restartPending = true;
    return;
  }
  node_->elapsed = 0;
  node_->Rewind();
  node_->state = State::Idle;
  Access::Start(*node_->engine, *node_);
}

void Handle::Kill() const {
  if (node_ && !node_->parent) Access::KillRoot(*node_->engine, *node_);
}

// ---------------------------------------------------------------------------------------------
// Chain

template <class Self>
const Self& Chain<Self>::SetEase(Ease ease) const {
  // A tween reads its ease on each step, so a change while it runs can make the value jump to the
  // new curve.
  if (this->node_) this->node_->ease = ease;
  return self();
}

template <class Self>
const Self& Chain<Self>::SetLoops(int loops) const {
  Node* n = this->node_.get();
  if (!n) return self();
  if (loops == 0 || loops < -1)
    throw std::invalid_argument("tween: loops must be -1 (endless) or at least 1");
  if (n->parent) throw std::logic_error("tween: cannot change the loops of an item inside a sequence");
  // An idle sequence is let through, since its loops may be set before its items are added;
  // Start() makes the check again.
  if (loops < 0 && n->duration <= kEps && (!n->IsSequence() || n->state != State::Idle)) {
    throw std::invalid_argument("tween: a timeline of zero length cannot loop without end");
  }
  n->loops = loops;
  return self();
}

template <class Self>
const Self& Chain<Self>::OnComplete(std::function<void()> callback) const {
  if (this->node_ && !IsFinal(this->node_->state)) this->node_->Ext().onComplete = std::move(callback);
  return self();
}

template <class Self>
const Self& Chain<Self>::OnKill(std::function<void()> callback) const {
  if (this->node_ && !IsFinal(this->node_->state)) this->node_->Ext().onKill = std::move(callback);
  return self();
}

template <class Self>
const Self& Chain<Self>::SetLink(Liveness owner) const {
  if (this->node_) {
    auto& ext = this->node_->Ext();
    ext.link = std::move(owner);
    // LinkAlive() needs the flag to tell no link from an expired one; an owner already gone kills
    // a playing root on its next step.
    ext.hasLink = true;
  }
  return self();
}

template class Chain<Tween<float>>;
template class Chain<Tween<int>>;
template class Chain<Tween<Vec3>>;
template class Chain<Tween<Color>>;
template class Chain<Sequence>;

// ---------------------------------------------------------------------------------------------
// Tween<T>

template <class T>
const Tween<T>& Tween<T>::From(const T& start) const {
  // The cast holds because Make() builds each Tween<T> on a TrackNode of the same T. SetFrom()
  // clears captured, so a running tween works out start and end again while keeping its elapsed
  // time.
  if (this->node_) static_cast<detail::ValueNode<T>*>(this->node_.get())->SetFrom(start);
  return *this;
}

template <class T>
const Tween<T>& Tween<T>::SetDelay(double seconds) const {
  if (!this->node_) return *this;
  CheckSeconds(seconds, "a delay");
  if (this->node_->parent)
    throw std::logic_error("tween: cannot change the delay of a tween inside a sequence");
  this->node_->delay = seconds;
  return *this;
}

template class Tween<float>;
template class Tween<int>;
template class Tween<Vec3>;
template class Tween<Color>;

// ---------------------------------------------------------------------------------------------
// Sequence

namespace {

SequenceNode* Editable(const std::shared_ptr<Node>& node) {
  // On an empty or finished handle the building calls do nothing, while a sequence that is nested
  // or has started throws.
  if (!node || IsFinal(node->state)) return nullptr;
  auto* seq = static_cast<SequenceNode*>(node.get());
  if (seq->parent) throw std::logic_error("tween: cannot change a sequence that is inside another sequence");
  if (seq->Sealed()) throw std::logic_error("tween: cannot change a sequence once it has started");
  return seq;
}

// The item's node when it can join a sequence; null for an empty or finished handle.
std::shared_ptr<Node> Joinable(const SequenceNode& seq, const Handle& item) {
  const auto& node = Access::NodeOf(item);
  if (!node || IsFinal(node->Root()->state)) return nullptr;
  if (node.get() == &seq) throw std::invalid_argument("tween: a sequence cannot contain itself");
  if (node->parent) throw std::invalid_argument("tween: the item is already inside a sequence");
  // Tweens are Playing from creation, so only everAdvanced tells whether they have begun; a new
  // tween has to join before its first step. A sequence stays Idle until it is played, so its
  // state counts too.
  if (node->everAdvanced || (node->IsSequence() && node->state != State::Idle)) {
    throw std::invalid_argument("tween: the item has already started playing");
  }
  if (node->loops < 0) throw std::invalid_argument("tween: an endless item would make the sequence endless");
  return node;
}

}  // namespace

Sequence::Sequence() : Chain<Sequence>(std::make_shared<SequenceNode>(Engine::Default())) {}

const Sequence& Sequence::Append(const Handle& item) const {
  if (auto* seq = Editable(node_)) {
    if (auto n = Joinable(*seq, item)) seq->Place(std::move(n), seq->duration);
  }
  return *this;
}

const Sequence& Sequence::Join(const Handle& item) const {
  if (auto* seq = Editable(node_)) {
    if (auto n = Joinable(*seq, item)) seq->Place(std::move(n), seq->JoinPoint());
  }
  return *this;
}

const Sequence& Sequence::Insert(double atSeconds, const Handle& item) const {
  if (auto* seq = Editable(node_)) {
    // Comes after Editable(), so on a finished sequence even a bad time is ignored without an
    // exception.
    CheckSeconds(atSeconds, "an insert time");
    if (auto n = Joinable(*seq, item)) seq->Place(std::move(n), atSeconds);
  }
  return *this;
}

const Sequence& Sequence::AppendInterval(double seconds) const {
  if (auto* seq = Editable(node_)) {
    CheckSeconds(seconds, "an interval");
    seq->AddInterval(seconds);
  }
  return *this;
}

const Sequence& Sequence::AppendCallback(std::function<void()> callback) const {
  if (auto* seq = Editable(node_)) {
    seq->Place(std::make_shared<detail::CallbackNode>(*seq->engine, std::move(callback)), seq->duration);
  }
  return *this;
}

const Sequence& Sequence::InsertCallback(double atSeconds, std::function<void()> callback) const {
  if (auto* seq = Editable(node_)) {
    CheckSeconds(atSeconds, "an insert time");
    seq->Place(std::make_shared<detail::CallbackNode>(*seq->engine, std::move(callback)), atSeconds);
  }
  return *this;
}

}  // namespace tween
