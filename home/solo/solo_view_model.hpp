// Solo play: asks the backend for a solo match against a difficulty and, once it is made, records
// it as the match the match screen opens.
//
// Threads: the answer arrives on the backend's completion thread; the view model only stores the
// match information and publishes there, and the controller reacts on the main thread.
#pragma once

#include <memory>
#include <string>

#include "backend/models/solo_model.hpp"
#include "platform/rx/subject.hpp"
#include "platform/rx/subscription.hpp"

namespace Orvane::Scripts::Home::Solo {

class ViewModel : public std::enable_shared_from_this<ViewModel> {
 public:
  // The match type of solo matches, and the database of their snapshots.
  static constexpr const char* SingleMatchType = "single-matches";

  static std::shared_ptr<ViewModel> Create() { return std::shared_ptr<ViewModel>(new ViewModel()); }
  ~ViewModel() { CompositeDisposable.Dispose(); }
  ViewModel(const ViewModel&) = delete;
  ViewModel& operator=(const ViewModel&) = delete;

  // True once the solo match is made (GlobalVariables::MatchInfo holds it).
  rx::ReactiveProperty<bool> CanJoinSingleMatch{false};
  // The failure of a match-making call (its message), so the screen can offer to try again.
  rx::Subject<std::string> SingleMatchFailed;
  rx::CompositeDisposable CompositeDisposable;

  // "matchMakingSingle" for the difficulty; on the answer the match information is stored and
  // CanJoinSingleMatch set; a failure is logged and published on SingleMatchFailed.
  void SingleMatchMaking(const std::string& difficultyId);

 private:
  ViewModel() = default;
  Model _model;
};

}  // namespace Orvane::Scripts::Home::Solo
