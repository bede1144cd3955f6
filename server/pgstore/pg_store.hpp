// The PostgreSQL store: every database node, user and refresh token in one PostgreSQL database that
// several servers share, with a change log through which each server applies the changes of the others.
#pragma once

#include "server/core/storage.hpp"

#include <memory>
#include <string>

namespace srv::pg {

// True for a store setting that names PostgreSQL ("postgres://..." or "postgresql://...").
bool IsPostgresUrl(const std::string& url);

// Connects to `url`, creates or migrates the schema, and returns the store; it is also a srv::Cluster.
// Throws StorageError with a message that never holds the password.
std::unique_ptr<Store> Open(const std::string& url);

// `url` with its password replaced by "***" (URL and key=value forms).
std::string MaskUrl(const std::string& url);

// `text` with every appearance of the password of `url` (as written and as decoded) replaced by "***".
std::string Redact(const std::string& url, std::string text);

// The schema version this build creates and reads.
inline constexpr int kSchemaVersion = 1;

}  // namespace srv::pg
