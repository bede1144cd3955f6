// orvane-bot: a headless client for tests, load and soak runs. It signs in, plays solo or online
// matches through the match manager as the match screen would, and prints one JSON line per
// match: {"userId", "matchType", "matchPath", "result", "reason", "actions", "games", ...}.
#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "app/bot/bot_session.hpp"
#include "platform/net/command_line.hpp"
#include "platform/net/context.hpp"
#include "platform/rx/main_loop.hpp"

namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

// A fresh user file for a run that should sign in as a new user; removed at the end.
std::filesystem::path TemporaryUserFile() {
  std::random_device seed;
  return std::filesystem::temp_directory_path() /
         ("orvane-bot-" + std::to_string(getpid()) + "-" + std::to_string(seed()) + ".json");
}

}  // namespace

int main(int argc, char** argv) {
  // The main loop's main thread is the thread that touches it first.
  rx::MainLoop& loop = rx::MainLoop::Current();

  CLI::App app{"orvane-bot: plays Orvane matches headless against a server, as a phone would, and prints one JSON "
               "line per match"};
  net::CommandLineOptions connection;
  connection.Register(app);  // --server, --project, --user-file (remembers the user), ...
  Orvane::Bot::BotOptions options;
  std::string mode = "solo", logLevel = "warn";
  int64_t seed = -1;
  app.add_option("--mode", mode, "solo (against the computer) or online (match making)")
      ->check(CLI::IsMember({"solo", "online"}));
  app.add_option("--count", options.Count, "matches in a row (default 1)")->check(CLI::Range(1, 100000));
  app.add_option("--seed", seed, "seed of the playing policy (default: random)")->check(CLI::NonNegativeNumber);
  app.add_option("--difficulty", options.Difficulty, "solo difficulty id (default: the first one open)");
  app.add_option("--character", options.Character, "character id for online matches (default: the first)");
  app.add_option("--draw-below", options.Policy.DrawBelow, "draw while the total is below this (default 17)")
      ->check(CLI::Range(1, 40));
  app.add_option("--spell-chance", options.Policy.SpellChance, "chance to cast an affordable spell (default 0.25)")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--surrender-chance", options.Policy.SurrenderChance, "chance to surrender a game (default 0)")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--retire-after", options.Policy.RetireAfter, "retire after this many actions (default 0: never)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--think", options.Policy.ThinkSeconds, "seconds to think before each action (default 0)")
      ->check(CLI::Range(0.0, 60.0));
  app.add_option("--match-timeout", options.MatchTimeout, "real seconds one match may take (default 600)")
      ->check(CLI::PositiveNumber);
  app.add_option("--time-scale", options.TimeScale,
                 "tests only: the client's clock (connection checks, time-outs) runs this many times faster")
      ->check(CLI::Range(0.01, 1000.0));
  app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off (default warn)")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  CLI11_PARSE(app, argc, argv);
  options.Online = mode == "online";
  options.Seed = seed >= 0 ? static_cast<uint64_t>(seed) : std::random_device()();

  // Standard output carries only the result lines; the log goes to standard error.
  spdlog::set_default_logger(spdlog::stderr_color_mt("orvane-bot"));
  spdlog::set_level(spdlog::level::from_str(logLevel));

  std::optional<std::filesystem::path> temporaryUser;
  try {
    net::Settings settings = connection.Apply(net::Settings{});
    if (connection.UserFile.empty()) {
      temporaryUser = TemporaryUserFile();
      settings.UserFile = *temporaryUser;
    }
    net::Context::ConfigureDefault(std::move(settings));
  } catch (const std::exception& e) {
    std::cerr << "orvane-bot: " << e.what() << "\n";
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  int exitCode = 1;
  {
    Orvane::Bot::BotSession session(options, std::cout);
    session.Start();
    // The bot's frame loop: the main loop advances with the real time elapsed (times the scale).
    // A frame counts at most 50 ms, as game loops clamp their step: after a stall the clock slows
    // rather than jumps, so several liveness checks never pass within one frame, before any
    // answer could have arrived.
    auto last = std::chrono::steady_clock::now();
    while (!session.Finished() && !g_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      const auto now = std::chrono::steady_clock::now();
      const double elapsed = std::min(std::chrono::duration<double>(now - last).count(), 0.05);
      loop.Advance(elapsed * options.TimeScale);
      last = now;
      session.Check(now);
    }
    if (session.Finished()) exitCode = session.ExitCode();
  }
  net::Context::Default()->Shutdown();
  if (temporaryUser) {
    std::error_code ignored;
    std::filesystem::remove(*temporaryUser, ignored);
  }
  return exitCode;
}
