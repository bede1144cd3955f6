// orvane-replay: replays a recorded match snapshot stream through the match manager and prints
// every publication as a JSON line. See --help.
#include <fstream>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "app/replay/replay_lib.hpp"
#include "app/replay/tutorial_forms.hpp"

int main(int argc, char** argv) {
  CLI::App app{Orvane::Replay::kReplayDescription, "orvane-replay"};
  app.footer(Orvane::Replay::kTutorialFormsDescription);
  std::string me;
  std::string file;
  app.add_option("--me", me, "the local player's id: the snapshots are shown from this player's side")->required();
  app.add_option("FILE", file, "the JSON-lines input (default: standard input)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  // Standard output carries only the publication lines; the manager's log goes to stderr.
  spdlog::set_default_logger(spdlog::stderr_logger_st("orvane-replay"));

  std::ifstream input;
  if (!file.empty()) {
    input.open(file);
    if (!input) {
      std::cerr << "orvane-replay: cannot open " << file << '\n';
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  Orvane::Replay::ReplaySession session(me, std::cout, std::cerr);
  Orvane::Replay::AddTutorialForms(session);
  return session.Run(file.empty() ? std::cin : input);
}
