// orvane-assets: builds the game's asset folder from the repository's sources. Pictures drawn as
// SVG are rasterized to PNG at their drawn size, text tables and other files are copied, and
// every sound clip is synthesized as a WAV.
//
//   orvane-assets --source <repo>/assets --out <build>/assets [--stamp FILE]
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/assets/sounds.hpp"

namespace fs = std::filesystem;

namespace {

// Loads the drawing through SDL_image and saves the surface as a PNG. A failure is printed and
// returned as false, so main can count it and go on with the other pictures. The surface is freed
// whether or not the save worked.
bool Rasterize(const fs::path& svg, const fs::path& png) {
  SDL_Surface* surface = IMG_Load(svg.string().c_str());
  if (!surface) {
    std::fprintf(stderr, "orvane-assets: can't read %s: %s\n", svg.string().c_str(), IMG_GetError());
    return false;
  }
  const bool ok = IMG_SavePNG(surface, png.string().c_str()) == 0;
  if (!ok) std::fprintf(stderr, "orvane-assets: can't write %s: %s\n", png.string().c_str(), IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

// Skips the copy when the target has the source's size and is no older. An edit that keeps the
// size still counts, because the source's write time is then newer than the target's.
bool CopyIfChanged(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // The exists test comes first, so the size and time of a missing target are not asked for.
  if (fs::exists(to, ec) && fs::file_size(to, ec) == fs::file_size(from, ec) &&
      fs::last_write_time(to, ec) >= fs::last_write_time(from, ec)) {
    return true;
  }
  // Without overwrite_existing an outdated target would be an error. A successful copy clears ec,
  // so an error left by the queries above can't reach the return value.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) std::fprintf(stderr, "orvane-assets: can't copy %s: %s\n", from.string().c_str(), ec.message().c_str());
  return !ec;
}

}  // namespace

// Exits with 2 for bad arguments, 1 when some file failed and 0 when the folder is complete.
int main(int argc, char** argv) {
  fs::path source, out, stamp;
  // Flags are read in pairs, and a last flag without a value is dropped: "--source a --out" leaves
  // out empty and ends in the usage message.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--source") {
      source = argv[i + 1];
    } else if (flag == "--out") {
      out = argv[i + 1];
    } else if (flag == "--stamp") {
      stamp = argv[i + 1];
    }
  }
  if (source.empty() || out.empty()) {
    std::fprintf(stderr, "usage: orvane-assets --source DIR --out DIR [--stamp FILE]\n");
    return 2;
  }
  std::error_code ec;
  // The directory iterator below throws on a missing folder, so that case is reported here first.
  if (!fs::is_directory(source, ec)) {
    std::fprintf(stderr, "orvane-assets: %s is not a folder\n", source.string().c_str());
    return 2;
  }

  int failures = 0, pictures = 0, copies = 0, sounds = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    // The path below the source folder is kept, so the output has the same layout.
    const fs::path rel = fs::relative(entry.path(), source);
    const std::string ext = entry.path().extension().string();
    if (ext == ".md") continue;
    fs::path target = out / rel;
    fs::create_directories(target.parent_path(), ec);
    if (ext == ".svg") {
      // Only the extension changes: icons/a.svg becomes icons/a.png. Pictures are drawn again on
      // every run, unlike the copies.
      target.replace_extension(".png");
      failures += Rasterize(entry.path(), target) ? 0 : 1;
      ++pictures;
    } else {
      failures += CopyIfChanged(entry.path(), target) ? 0 : 1;
      ++copies;
    }
  }

  for (const orvane_assets::SoundClip& clip : orvane_assets::GameSounds()) {
    // Clip paths carry no extension, so it is appended to the string.
    const fs::path target = out / (clip.path + ".wav");
    fs::create_directories(target.parent_path(), ec);
    if (!clip.make().WriteWav(target.string())) {
      std::fprintf(stderr, "orvane-assets: can't write %s\n", target.string().c_str());
      ++failures;
    }
    ++sounds;
  }

  // Returning before the stamp is written keeps a failed run from renewing it.
  if (failures > 0) {
    std::fprintf(stderr, "orvane-assets: %d file(s) failed\n", failures);
    return 1;
  }
  if (!stamp.empty()) {
    if (FILE* f = std::fopen(stamp.string().c_str(), "w")) {
      std::fprintf(f, "%d pictures, %d copies, %d sounds\n", pictures, copies, sounds);
      std::fclose(f);
    }
  }
  std::printf("orvane-assets: %d pictures, %d copied files, %d sounds in %s\n", pictures, copies, sounds,
              out.string().c_str());
  return 0;
}
