// The process's one copy of the cross-screen state.
#include "shell/global/global_variables.hpp"

#include <mutex>

namespace Orvane::Scripts::Common {

// Keeps the three cross-screen records behind one mutex, in a state object built on first use.
// Each getter copies a shared pointer or the optional out under the lock, so a reader's record
// stays alive even when a setter replaces it meanwhile. The lock covers a single call, so two
// getters in a row may see values from different moments.
struct GlobalVariables::State {
  std::mutex Mutex;
  std::shared_ptr<const Home::Entities::HomeEntity> Home;
  std::shared_ptr<const Opening::MasterDataEntity> MasterData;
  std::optional<MatchInfoEntity> MatchInfo;
};

GlobalVariables::State& GlobalVariables::Current() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static State state;
  return state;
}

std::shared_ptr<const Home::Entities::HomeEntity> GlobalVariables::HomeEntity() {
  std::lock_guard lock(Current().Mutex);
  return Current().Home;
}

void GlobalVariables::SetHomeEntity(std::shared_ptr<const Home::Entities::HomeEntity> value) {
  std::lock_guard lock(Current().Mutex);
  Current().Home = std::move(value);
}

std::shared_ptr<const Opening::MasterDataEntity> GlobalVariables::MasterDataEntity() {
  std::lock_guard lock(Current().Mutex);
  return Current().MasterData;
}

void GlobalVariables::SetMasterDataEntity(std::shared_ptr<const Opening::MasterDataEntity> value) {
  std::lock_guard lock(Current().Mutex);
  Current().MasterData = std::move(value);
}

std::optional<MatchInfoEntity> GlobalVariables::MatchInfo() {
  std::lock_guard lock(Current().Mutex);
  return Current().MatchInfo;
}

void GlobalVariables::SetMatchInfo(std::optional<MatchInfoEntity> value) {
  std::lock_guard lock(Current().Mutex);
  Current().MatchInfo = std::move(value);
}

}  // namespace Orvane::Scripts::Common
