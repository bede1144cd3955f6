// The one place where screen animations are played: queued one after another, or at once beside
// the queue. Queued completions are how the match advances (its phase steps wait for them).
//
// The queue installs its own completion and kill callbacks on each queued sequence (replacing
// any the sequence had), so an animation that needs something done at its end adds a callback
// step or passes onComplete; it never sets its own completion callback.
//
// Discarded entries: a queued animation can end without completing: killed, its target
// destroyed, or its owner (SetLink) gone, typically because its screen was unloaded. Such an
// entry must not block the queue for the rest of the process, so the queue learns of the kill
// and moves on to the next entry at once. The discarded entry's onComplete is NOT called: it
// belongs to an animation that did not finish, and its callback usually reaches into the screen
// that went away. An entry that is already dead when its turn comes is skipped the same way.
// Sequences whose callbacks reach a component should be linked to it (Sequence::SetLink), so
// that they are discarded rather than run once the component is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/tween/tween.hpp"

namespace Common {

class CommandQueue {
 public:
  // One queued animation and what to run when it has completed (may be empty).
  struct CommandQueueEntity {
    tween::Sequence Sequence;
    std::function<void()> OnComplete;
  };

  // The process-wide queue, created on first use and never destroyed (it outlives screens).
  static CommandQueue& Instance();

  CommandQueue() = default;
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Appends a stopped sequence and an optional callback; starts it at once when nothing is
  // playing. Queued animations play strictly one after another in Enqueue order; each one's
  // onComplete runs after it has completed and before the next starts. An Enqueue made inside an
  // onComplete joins the end of the list and the queue does not go idle in between.
  void Enqueue(tween::Sequence animation, std::function<void()> onComplete = {});
  // Plays a stopped sequence now, beside the queue; onComplete (when given) becomes its completion
  // callback. The queue's list and state are not touched.
  void PlayInstantly(tween::Sequence animation, std::function<void()> onComplete = {});
  // Starts the oldest entry (internal step of the queue, public as the queue's contract names it).
  void PlayFirstCommandFromQueue();

  // True from the moment an entry starts until the list is found empty after an entry ended.
  bool IsPlaying() const { return _playingQueue; }
  // Entries waiting behind the one playing.
  std::size_t WaitingCount() const { return _executionQueue.size(); }

 private:
  void OnEntryEnded(std::uint64_t ticket, bool completed);

  std::deque<CommandQueueEntity> _executionQueue;
  bool _playingQueue = false;
  std::optional<CommandQueueEntity> _current;  // held until it has ended
  std::uint64_t _ticket = 0;                   // tells the current entry's notifications from stale ones
};

}  // namespace Common
