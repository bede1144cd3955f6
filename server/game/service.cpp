// The game service: settings, start-up, the periodic sweep and shared helpers.
#include "server/game/service.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <random>
#include <stdexcept>

#include "server/game/records.hpp"

namespace game {

using nlohmann::json;

// Starts from the defaults of Options and overwrites only the keys that are present, so a null
// section gives a fully default configuration. Keys not read here are ignored without an error.
Options Options::FromJson(const json& config) {
  Options o;
  if (config.is_null()) return o;
  if (!config.is_object()) throw std::runtime_error("game settings: the \"game\" section must be an object");
  // An absent key returns early and leaves the default in `out`. Both bounds are inclusive, so a
  // JoinTimeoutSeconds of 1 or 3600 passes while 0.5 throws.
  auto number = [&](const char* key, double& out, double lo, double hi) {
    if (!config.contains(key)) return;
    const json& v = config.at(key);
    if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi)
      throw std::runtime_error(std::string("game settings: \"") + key + "\" must be a number from " +
                               std::to_string(lo) + " to " + std::to_string(hi));
    out = v.get<double>();
  };
  if (config.contains("ContentDir")) {
    if (!config["ContentDir"].is_string())
      throw std::runtime_error("game settings: \"ContentDir\" must be a text");
    o.ContentDir = config["ContentDir"].get<std::string>();
  }
  number("ComputerPace", o.ComputerPace, 0, 100);
  number("JoinTimeoutSeconds", o.JoinTimeoutSeconds, 1, 3600);
  number("NextGameDelaySeconds", o.NextGameDelaySeconds, 0, 600);
  number("ForceEndAfterSeconds", o.ForceEndAfterSeconds, 0, 3600);
  number("KeepFinishedSeconds", o.KeepFinishedSeconds, 0, 7 * 86400);
  // The helper writes doubles, so the integer setting takes a detour through one. The cast drops
  // the fraction: 250.9 becomes 250, and 0.5 becomes 0, which switches the periodic sweep off.
  double sweep = o.SweepIntervalMs;
  number("SweepIntervalMs", sweep, 0, 600000);
  o.SweepIntervalMs = static_cast<int>(sweep);
  if (config.contains("RevealDeckOrder")) {
    if (!config["RevealDeckOrder"].is_boolean())
      throw std::runtime_error("game settings: \"RevealDeckOrder\" must be true or false");
    o.RevealDeckOrder = config["RevealDeckOrder"].get<bool>();
  }
  if (config.contains("Seed")) {
    const json& seed = config["Seed"];
    // The JSON library keeps signed and unsigned integers apart. Testing for unsigned first lets
    // seeds above the signed 64-bit maximum through without reading them as int64_t, and only
    // signed values need the check for negatives.
    if (!seed.is_number_integer() || (!seed.is_number_unsigned() && seed.get<int64_t>() < 0))
      throw std::runtime_error("game settings: \"Seed\" must be a whole number of 0 or more");
    o.Seed = seed.is_number_unsigned() ? seed.get<uint64_t>() : static_cast<uint64_t>(seed.get<int64_t>());
  }
  return o;
}

Service::Service(srv::Services& services, Options options, rules::Content content)
    : _services(services), _options(std::move(options)), _content(std::move(content)) {
  if (_options.Seed) {
    _seedState = *_options.Seed;
  } else {
    std::random_device device;
    _seedState = (uint64_t{device()} << 32) ^ device();
  }
}

// Timers and listeners hold only weak references, and the server's databases and IO context are
// gone by the time the last function handler lets go of the service: nothing to release here.
Service::~Service() = default;

// The service must already be owned by a shared_ptr, because shared_from_this() throws otherwise;
// this is why the work is not done in the constructor.
void Service::Start() {
  auto reg = [this](const char* name, auto method) {
    _services.Functions.Register(
        name, [self = shared_from_this(), method](const srv::CallContext& c, const json& data) {
          return ((*self).*method)(c, data);
        });
  };
  reg("v1_userLookupUser", &Service::LookupUser);
  reg("v1_userCompleteTutorial", &Service::CompleteTutorial);
  reg("v1_userUpdateUserName", &Service::UpdateUserName);
  reg("v1_userUpdateAvatarImageName", &Service::UpdateAvatarImageName);
  reg("v1_openingInitialLoad", &Service::InitialLoad);
  reg("v1_homeAll", &Service::HomeAll);
  reg("v1_matchMakingOnline", &Service::MatchMakingOnline);
  reg("v1_matchMakingJoin", &Service::MatchMakingJoin);
  reg("v1_matchMakingCancel", &Service::MatchMakingCancel);
  reg("matchMakingSingle", &Service::MatchMakingSingle);
  // The five plain actions share GameAction and differ only in the kind captured here.
  auto action = [this](const char* name, rules::ActionKind kind) {
    _services.Functions.Register(
        name, [self = shared_from_this(), kind](const srv::CallContext& c, const json& data) {
          return self->GameAction(c, data, kind);
        });
  };
  action("v1_gameDraw", rules::ActionKind::Draw);
  action("v1_gameStay", rules::ActionKind::Stay);
  action("v1_gameSurrender", rules::ActionKind::Surrender);
  action("v1_gameLevelUp", rules::ActionKind::LevelUp);
  action("v1_gameRetire", rules::ActionKind::Retire);
  reg("v1_gameCastSpell", &Service::CastSpell);
  reg("v1_gameForceEndMatch", &Service::ForceEndMatch);

  if (Clustered()) {
    // Registered before the loads below, so that a change another server makes while they run is
    // still reported.
    _services.Cluster->AddObserver([weak = weak_from_this()](const std::string& db, const std::string& path) {
      if (auto self = weak.lock()) self->SeenRemote(db, path);
    });
  }
  // Users come before the queue: LoadQueue may pair waiting players at once, and pairing reads
  // their names, ratings and characters through UserLocked, which creates a new record for an
  // unknown id.
  LoadUsers();
  // Runs first: the queue keeps the entries of the paired matches that still run.
  LoadRuns();
  LoadQueue();
  LoadFinished();
  ScheduleSweep();
}

// Arms a single wait. The next one is armed only after Tick returns, so the sweeps of this chain
// never overlap and a slow sweep delays the next.
void Service::ScheduleSweep() {
  if (_options.SweepIntervalMs <= 0) return;
  auto timer = std::make_shared<boost::asio::steady_timer>(
      _services.Io, std::chrono::milliseconds(_options.SweepIntervalMs));
  // The handler owns the timer, since destroying it would cancel the wait. A cancelled wait or a
  // vanished service ends the chain.
  timer->async_wait([timer, weak = weak_from_this()](const boost::system::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) {
      if (self->Clustered()) {
        // Off the IO thread: the sweep may wait for the locks of other servers.
        boost::asio::post(self->_services.Workers, [self] {
          self->Tick();
          self->ScheduleSweep();
        });
        return;
      }
      self->Tick();
      self->ScheduleSweep();
    }
  });
}

void Service::Tick() {
  if (Clustered()) return TickClustered();
  // The runs are copied so that the registry mutex is free before any run's mutex is taken; the
  // lock order puts a run first. The shared pointers keep a run valid even if it leaves the
  // registry during the loop.
  std::vector<RunPtr> runs;
  {
    std::lock_guard lock(_registryMutex);
    for (auto& [key, run] : _runs) runs.push_back(run);
  }
  for (const RunPtr& run : runs) {
    std::lock_guard lock(run->Mutex);
    // The run may have ended between the copy and this lock.
    if (run->Over) continue;
    // Read for each run after its lock is held, so time spent waiting is counted.
    const rules::Millis now = NowMs();
    if (!run->Started) {
      // The deadline itself counts as expired: a match created at 10000 with a 30 second limit is
      // abandoned from 40000 on.
      if (now >= run->JoinDeadline) Abandon(run);
      continue;
    }
    CatchUp(*run, now, true);
  }
  RemoveExpired(NowMs());
}

size_t Service::RunningMatches() const {
  std::lock_guard lock(_registryMutex);
  return _runs.size();
}

size_t Service::KeptMatches() const {
  std::lock_guard lock(_removalMutex);
  return _removals.size();
}

rules::Millis Service::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(_services.Now().time_since_epoch()).count();
}

uint64_t Service::NextSeed() {
  std::lock_guard lock(_seedMutex);
  if (!_options.Seed) {
    // Every match draws its own seed from the system, so deals cannot be predicted from others.
    std::random_device device;
    // Two 32-bit draws fill the upper and lower halves of the seed.
    return (uint64_t{device()} << 32) ^ device();
  }
  // SplitMix64 over the service's seed: distinct, well-mixed seeds for every match.
  uint64_t z = (_seedState += 0x9E3779B97F4A7C15ull);
  // Only the counter step above persists in _seedState; the mixing works on a local copy, and its
  // unsigned products wrap modulo 2^64. With a fixed Seed, results depend on the order of calls,
  // so an added or removed draw shifts every later seed.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string Service::NewMatchId() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  rules::Rng rng(NextSeed());
  std::string id;
  // sizeof counts the terminating zero, so subtracting 1 leaves the 62 real characters. None is a
  // slash, which keeps "type/id" keys splittable at their first slash.
  for (int i = 0; i < 20; ++i) id += kAlphabet[rng.Below(sizeof kAlphabet - 1)];
  return id;
}

}  // namespace game
