// Writes the tutorial's spell resource (assets/Text/Json/Spells.json) from the server's content, so
// that the tutorial and the server can never disagree about a spell.
//
//   orvane-spells-resource CONTENT_DIR OUTPUT_FILE
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "server/rules/content.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvane-spells-resource CONTENT_DIR OUTPUT_FILE\n";
    return 2;
  }
  try {
    const rules::Content content = rules::Content::Load(argv[1]);
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out.parent_path());
    // Write beside the target and rename, so that a reader never sees half a file.
    const std::filesystem::path tmp = out.string() + ".tmp" + std::to_string(::getpid());
    {
      std::ofstream file(tmp);
      file << content.SpellMasters("en").dump(2) << "\n";
      if (!file) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, out);
  } catch (const std::exception& e) {
    std::cerr << "orvane-spells-resource: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
