// Internal: the file that remembers the signed-in user on the device (its id and refresh token),
// written atomically with mode 0600 in a folder of mode 0700.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace net::detail {

struct StoredUser {
  std::string ProjectId;
  std::string Uid;
  std::string RefreshToken;
};

// The remembered user of projectId, or nothing (no file, another project, unreadable file).
// Never throws; problems are logged without the file's content.
std::optional<StoredUser> LoadUser(const std::filesystem::path& file, const std::string& projectId);
// Replaces the file. Returns false (and logs) when it cannot be written.
bool SaveUser(const std::filesystem::path& file, const StoredUser& user);
// Removes the file; a missing file is fine.
void ForgetUser(const std::filesystem::path& file);

}  // namespace net::detail
