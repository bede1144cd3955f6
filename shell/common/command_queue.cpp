// The command queue: one entry playing at a time, the next started by the previous one's end.
#include "shell/common/command_queue.hpp"

#include <exception>
#include <utility>

namespace Common {

CommandQueue& CommandQueue::Instance() {
  static CommandQueue* const instance = new CommandQueue();  // never destroyed
  return *instance;
}

void CommandQueue::Enqueue(tween::Sequence animation, std::function<void()> onComplete) {
  _executionQueue.push_back(CommandQueueEntity{std::move(animation), std::move(onComplete)});
  if (!_playingQueue) PlayFirstCommandFromQueue();
}

void CommandQueue::PlayInstantly(tween::Sequence animation, std::function<void()> onComplete) {
  if (onComplete) animation.OnComplete(std::move(onComplete));
  animation.Play();
}

void CommandQueue::PlayFirstCommandFromQueue() {
  _playingQueue = true;
  while (!_executionQueue.empty()) {
    CommandQueueEntity entry = std::move(_executionQueue.front());
    _executionQueue.pop_front();
    // Discarded before its turn (killed, or its owner gone): skip it, as if it had been killed.
    if (!entry.Sequence.IsAlive()) continue;
    const std::uint64_t ticket = ++_ticket;
    const tween::Sequence sequence = entry.Sequence;
    _current = std::move(entry);
    sequence.OnComplete([this, ticket] { OnEntryEnded(ticket, true); });
    sequence.OnKill([this, ticket] { OnEntryEnded(ticket, false); });
    try {
      sequence.Play();
    } catch (...) {
      // Not playable (an endless zero-length loop): report it and treat it as discarded.
      tween::Engine::Default().ReportError("Common::CommandQueue: a queued animation",
                                           std::current_exception());
      _current.reset();
      continue;
    }
    return;
  }
  _current.reset();
  _playingQueue = false;
}

void CommandQueue::OnEntryEnded(std::uint64_t ticket, bool completed) {
  if (ticket != _ticket || !_current) return;
  CommandQueueEntity entry = std::move(*_current);
  _current.reset();
  if (completed && entry.OnComplete) {
    try {
      entry.OnComplete();
    } catch (...) {
      // The queue goes on whatever the callback did.
      tween::Engine::Default().ReportError("Common::CommandQueue: an entry's onComplete",
                                           std::current_exception());
    }
  }
  if (!_executionQueue.empty()) {
    PlayFirstCommandFromQueue();
  } else {
    _playingQueue = false;
  }
}

}  // namespace Common
