// The remembered-user file: JSON {"version", "projectId", "uid", "refreshToken"}. The refresh
// token is a secret: the file is created with mode 0600 (never wider, whatever the umask) through
// a temporary file in the same folder and a rename, so a crash never leaves half a file.
#include "platform/net/detail/user_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace net::detail {

namespace {

// Keeps one signed-in user in a small JSON file between runs. SaveUser writes the text to a
// temporary file with WriteAll, flushes it and renames it over the real one; LoadUser reads it
// back and accepts it only for the same project; ForgetUser deletes it. The functions share no
// state but the file itself. This limit is checked by LoadUser before it reads anything into
// memory.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// write may take only part of the text or be interrupted by a signal, so it is repeated from where
// it stopped. On false, errno still tells why.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<StoredUser> LoadUser(const std::filesystem::path& file, const std::string& projectId) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileBytes) {
    spdlog::warn("the remembered user in {} cannot be read; signing in anew", file.string());
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON gives a discarded value, which is no object and so fails
  // the next check. An empty text ends the same way.
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  // Each contains must come before its lookup, since operator[] on a const object requires the key
  // to exist.
  if (!j.is_object() || !j.contains("uid") || !j["uid"].is_string() || !j.contains("refreshToken") ||
      !j["refreshToken"].is_string() || !j.contains("projectId") || !j["projectId"].is_string()) {
    spdlog::warn("the remembered user in {} is not readable; signing in anew", file.string());
    return std::nullopt;
  }
  StoredUser u{j["projectId"].get<std::string>(), j["uid"].get<std::string>(), j["refreshToken"].get<std::string>()};
  // Another project's user is not an error: nothing is logged and the file stays as it is.
  if (u.ProjectId != projectId || u.Uid.empty() || u.RefreshToken.empty()) return std::nullopt;
  // A file made wider by hand is narrowed again: it holds a secret.
  ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
  return u;
}

bool SaveUser(const std::filesystem::path& file, const StoredUser& user) {
  const nlohmann::json j = {{"version", 1}, {"projectId", user.ProjectId}, {"uid", user.Uid},
                            {"refreshToken", user.RefreshToken}};
  const std::string text = j.dump(2) + "\n";
  std::error_code ec;
  const std::filesystem::path folder = file.parent_path();
  // Only a folder made here is narrowed to its owner; one that already exists keeps its mode.
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      spdlog::error("cannot create {} to remember the user: {}", folder.string(), ec.message());
      return false;
    }
    ::chmod(folder.c_str(), S_IRWXU);
  }
  std::filesystem::path temp = file;
  // The process id keeps two processes from writing the same temporary file. The name stays in the
  // target's folder because rename can't cross file systems.
  temp += ".tmp-" + std::to_string(::getpid());
  // O_TRUNC reuses a leftover from an earlier run, and O_NOFOLLOW makes the open fail if the name
  // is a symbolic link.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    spdlog::error("cannot write {} to remember the user: {}", temp.string(), std::strerror(errno));
    return false;
  }
  // open ignores its mode for a file that already exists, so fchmod sets it before the token is
  // written. fsync comes before the rename so that the new name doesn't point to data not yet on
  // disk.
  const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  // Until the rename succeeds the old file is untouched; on failure the temporary copy, which may
  // hold the token, is removed.
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    spdlog::error("cannot write {} to remember the user: {}", file.string(), std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

void ForgetUser(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form does not throw on a file system error, and a missing file is not an error
  // to it.
  std::filesystem::remove(file, ec);
}

}  // namespace net::detail
