// An in-memory database node for tests: several clients open handles on one shared value; every
// write (by a client or by the test) is delivered to every listening handle, synchronously.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "match/connection/database_node.hpp"

namespace orvane_test {

class MemoryNode : public std::enable_shared_from_this<MemoryNode> {
 public:
  using DatabaseNode = Orvane::Scripts::Match::Common::DatabaseNode;
  using NodeValueEvent = Orvane::Scripts::Match::Common::NodeValueEvent;

  explicit MemoryNode(nlohmann::json value = nullptr) : _value(std::move(value)) {}

  // A client's handle; the writes it makes are recorded with its name.
  std::shared_ptr<DatabaseNode> Open(std::string client) {
    auto handle = std::make_shared<Handle>(weak_from_this(), std::move(client));
    std::lock_guard lock(_mutex);
    _handles.push_back(handle);
    return handle;
  }
  // A write made outside the clients (the backend, or a test playing a silent client's part).
  void Set(nlohmann::json value) { Write("", std::move(value)); }
  // A database error delivered to every listener.
  void Fail(const std::string& message) { Deliver(NodeValueEvent{nullptr, message}); }

  nlohmann::json Value() const {
    std::lock_guard lock(_mutex);
    return _value;
  }
  // Every client write so far: (client, value).
  std::vector<std::pair<std::string, nlohmann::json>> Writes() const {
    std::lock_guard lock(_mutex);
    return _writes;
  }
  size_t WriteCount(const std::string& client) const {
    std::lock_guard lock(_mutex);
    size_t n = 0;
    for (auto& w : _writes) n += w.first == client;
    return n;
  }
  size_t ListeningHandles() const {
    std::lock_guard lock(_mutex);
    size_t n = 0;
    for (auto& weak : _handles) {
      auto h = weak.lock();
      n += h && h->Listening();
    }
    return n;
  }

 private:
  class Handle : public DatabaseNode {
   public:
    Handle(std::weak_ptr<MemoryNode> node, std::string client) : _node(std::move(node)), _client(std::move(client)) {}
    void StartListening(Listener listener) override {
      {
        std::lock_guard lock(_mutex);
        _listener = std::move(listener);
      }
      if (auto node = _node.lock()) Deliver(NodeValueEvent{node->Value(), std::nullopt});
    }
    void StopListening() override {
      std::lock_guard lock(_mutex);
      _listener = nullptr;
    }
    void SetValue(nlohmann::json value) override {
      if (auto node = _node.lock()) node->Write(_client, std::move(value));
    }
    void Deliver(const NodeValueEvent& event) {
      Listener listener;
      {
        std::lock_guard lock(_mutex);
        listener = _listener;
      }
      if (listener) listener(event);
    }
    bool Listening() const {
      std::lock_guard lock(_mutex);
      return static_cast<bool>(_listener);
    }

   private:
    std::weak_ptr<MemoryNode> _node;
    std::string _client;
    mutable std::mutex _mutex;
    Listener _listener;
  };

  void Write(const std::string& client, nlohmann::json value) {
    {
      std::lock_guard lock(_mutex);
      _value = value;
      if (!client.empty()) _writes.emplace_back(client, value);
    }
    Deliver(NodeValueEvent{std::move(value), std::nullopt});
  }
  void Deliver(const NodeValueEvent& event) {
    std::vector<std::shared_ptr<Handle>> handles;
    {
      std::lock_guard lock(_mutex);
      for (auto& weak : _handles)
        if (auto h = weak.lock()) handles.push_back(h);
    }
    for (auto& h : handles) h->Deliver(event);
  }

  mutable std::mutex _mutex;
  nlohmann::json _value;
  std::vector<std::weak_ptr<Handle>> _handles;
  std::vector<std::pair<std::string, nlohmann::json>> _writes;
};

}  // namespace orvane_test
