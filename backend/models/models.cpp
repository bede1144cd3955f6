// Every model's call: the function name and the parameters it sends.
#include "backend/common/cloud_function_client.hpp"
#include "backend/models/home_model.hpp"
#include "backend/models/match_model.hpp"
#include "backend/models/online_model.hpp"
#include "backend/models/opening_model.hpp"
#include "backend/models/solo_model.hpp"
#include "backend/models/user_model.hpp"

namespace {

using Client = ::Orvane::Scripts::Common::CloudFunctionClient;
using Params = Client::Parameters;

// Builds the pair that JoinMatch and the functions of a running match send. A path alone doesn't
// tell which database it lies in, so both values must come from the same match; nothing here
// checks that. The keys are the names sent to the backend, so changing one changes every call
// built on this helper. For example, "matches" and "abc" become {"matchType": "matches",
// "matchPath": "abc"}.
Params MatchParams(const std::string& matchType, const std::string& matchPath) {
  return Params{{"matchType", matchType}, {"matchPath", matchPath}};
}

}  // namespace

namespace Orvane::Scripts::User {

// The type argument of Request is the record the observable delivers, and the empty braces stand
// for no parameters.
rx::Observable<UserEntity> UserModel::Lookup() const { return Client::Request<UserEntity>(LookupFunction, {}); }

// Like the two updates below, this answers with the whole user record, not just the changed field.
// RunningMatch comes only with the lookup, so putting this answer in place of a looked-up record
// drops it.
rx::Observable<UserEntity> UserModel::CompleteTutorial() const {
  return Client::Request<UserEntity>(CompleteTutorialFunction, {});
}

// The name goes out exactly as given: it is neither trimmed nor checked for length here.
rx::Observable<UserEntity> UserModel::UpdateName(const std::string& name) const {
  return Client::Request<UserEntity>(UpdateNameFunction, Params{{"name", name}});
}

rx::Observable<UserEntity> UserModel::UpdateAvatarImageName(const std::string& avatarImageName) const {
  return Client::Request<UserEntity>(UpdateAvatarImageNameFunction, Params{{"avatarImageName", avatarImageName}});
}

}  // namespace Orvane::Scripts::User

namespace Orvane::Scripts::Opening {

// Either part of the answer can be null, so a subscriber must test MasterData and Home before
// reading them.
rx::Observable<InitialLoadEntity> Model::InitialLoad(const std::string& locale) const {
  return Client::Request<InitialLoadEntity>(InitialLoadFunction, Params{{"locale", locale}});
}

}  // namespace Orvane::Scripts::Opening

namespace Orvane::Scripts::Home {

// Delivers the home record itself, while the initial load wraps the same type in a shared pointer.
rx::Observable<Entities::HomeEntity> Model::GetHome() const {
  return Client::Request<Entities::HomeEntity>(GetHomeFunction, {});
}

}  // namespace Orvane::Scripts::Home

namespace Orvane::Scripts::Home::Online {

// The answer concerns the queue, not a match: the path that JoinMatch needs is known only once the
// queue entry names a match.
rx::Observable<MatchQueueResponse> Model::MatchMake(const std::string& matchType, const std::string& characterId) const {
  return Client::Request<MatchQueueResponse>(MatchMakeFunction, Params{{"matchType", matchType}, {"characterId", characterId}});
}

rx::Observable<Scripts::Common::SimpleMessageResponse> Model::JoinMatch(const std::string& matchType,
                                                                        const std::string& matchPath) const {
  return Client::Request<Scripts::Common::SimpleMessageResponse>(JoinMatchFunction, MatchParams(matchType, matchPath));
}

rx::Observable<Scripts::Common::SimpleMessageResponse> Model::CancelMatchMaking() const {
  return Client::Request<Scripts::Common::SimpleMessageResponse>(CancelMatchMakingFunction, {});
}

}  // namespace Orvane::Scripts::Home::Online

namespace Orvane::Scripts::Home::Solo {

// Builds its own parameters instead of using MatchParams, because there is no match path before
// this call.
rx::Observable<SingleMatchResponse> Model::SingleMatchMake(const std::string& matchType,
                                                           const std::string& difficultyId) const {
  return Client::Request<SingleMatchResponse>(SingleMatchMakeFunction,
                                              Params{{"matchType", matchType}, {"difficultyId", difficultyId}});
}

}  // namespace Orvane::Scripts::Home::Solo

namespace Orvane::Scripts::Match::Common {

// The parameters name the match only: no user, turn or card goes with them. Stay, Surrender,
// LevelUp, ForceEndMatch and Retire send the same pair and differ from this call only in the
// function name.
rx::Observable<Model::Response> Model::Draw(const std::string& matchType, const std::string& matchPath) const {
  return Client::Request<Response>(DrawFunction, MatchParams(matchType, matchPath));
}

rx::Observable<Model::Response> Model::Stay(const std::string& matchType, const std::string& matchPath) const {
  return Client::Request<Response>(StayFunction, MatchParams(matchType, matchPath));
}

rx::Observable<Model::Response> Model::Surrender(const std::string& matchType, const std::string& matchPath) const {
  return Client::Request<Response>(SurrenderFunction, MatchParams(matchType, matchPath));
}

rx::Observable<Model::Response> Model::CastSpell(const std::string& matchType, const std::string& matchPath,
                                                 const std::string& spellId, const std::optional<std::string>& spellArg,
                                                 int32_t spellMana) const {
  // MatchParams returns a new object, so the spell's keys added below affect this call alone.
  Params p = MatchParams(matchType, matchPath);
  p["spellId"] = spellId;
  // The key is sent even without an argument. Both branches are built as json so that the
  // conditional has one type and nullptr becomes a JSON null instead of being converted to a
  // string.
  p["spellArg"] = spellArg ? nlohmann::json(*spellArg) : nlohmann::json(nullptr);
  p["spellMana"] = spellMana;
  return Client::Request<Response>(CastSpellFunction, std::move(p));
}

rx::Observable<Model::Response> Model::LevelUp(const std::string& matchType, const std::string& matchPath) const {
  return Client::Request<Response>(LevelUpFunction, MatchParams(matchType, matchPath));
}

rx::Observable<Model::Response> Model::ForceEndMatch(const std::string& matchType, const std::string& matchPath) const {
  return Client::Request<Response>(ForceEndMatchFunction, MatchParams(matchType, matchPath));
}

rx::Observable<Model::Response> Model::Retire(const std::string& matchType, const std::string& matchPath) const {
  return Client::Request<Response>(RetireFunction, MatchParams(matchType, matchPath));
}

}  // namespace Orvane::Scripts::Match::Common
