// The opening's initial load (master data and home data) and the home data alone.
#include <algorithm>

#include "server/game/records.hpp"
#include "server/game/service.hpp"

namespace game {

using nlohmann::json;
using namespace detail;

// Takes the position in _content.Difficulties, not an id. The first is open to everyone and each
// later one needs its predecessor in Cleared; a position past the end is closed. The caller must
// hold _usersMutex.
bool Service::IsOpenLocked(const User& u, size_t difficulty) const {
  if (difficulty == 0) return true;
  if (difficulty >= _content.Difficulties.size()) return false;
  const std::string& before = _content.Difficulties[difficulty - 1].Id;
  return std::find(u.Cleared.begin(), u.Cleared.end(), before) != u.Cleared.end();
}

json Service::HomeJson(const std::string& uid, const std::string& locale) {
  const rules::Millis now = NowMs();
  const rules::SeasonNow season = _content.SeasonAt(now);
  // Held until the result is built, because u is a reference to the shared user record and
  // IsOpenLocked reads it too.
  std::lock_guard lock(_usersMutex);
  const User& u = UserLocked(uid);
  json difficulties = json::array();
  // If a player has cleared just the first of three difficulties, positions 0 and 1 can be
  // challenged and 2 cannot.
  for (size_t i = 0; i < _content.Difficulties.size(); ++i) {
    const rules::Difficulty& d = _content.Difficulties[i];
    difficulties.push_back(
        {{"Id", d.Id},
         {"Name", d.Name.For(locale)},
         {"Reward", d.Reward},
         {"IsCleared", std::find(u.Cleared.begin(), u.Cleared.end(), d.Id) != u.Cleared.end()},
         {"canChallenge", IsOpenLocked(u, i)}});
  }
  return {{"Season", {{"Id", season.Id}, {"EndsIn", rules::EndsInText(season.EndsAt - now, locale)}}},
          {"SoloDifficulties", std::move(difficulties)},
          {"User", UserJson(u)}};
}

json Service::InitialLoad(const srv::CallContext& c, const json& data) {
  // A locale in the request wins over the one in the call context, and the same choice serves both
  // halves of the answer.
  const std::string locale = OptionalText(data, "locale").value_or(c.Locale);
  return {{"MasterData",
           {{"SpellMasters", _content.SpellMasters(locale)}, {"Characters", _content.CharacterList(locale)}}},
          {"Home", HomeJson(c.Uid, locale)}};
}

json Service::HomeAll(const srv::CallContext& c, const json& data) {
  return HomeJson(c.Uid, OptionalText(data, "locale").value_or(c.Locale));
}

}  // namespace game
