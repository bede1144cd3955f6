// Per-screen and persistent singletons: components of which one copy is "the" instance.
//
// GenericSingleton<T>: Instance() returns the remembered copy, or searches the current screen
// for an active T and remembers it; with none it logs an error naming the type and returns null.
// A copy that awakes while another copy is the instance destroys itself (the component) and logs
// an error naming the type and the object holding the instance. A copy destroyed with its screen
// counts as absent.
//
// PersistantSingleton<T>: when a copy awakes it becomes the instance unless one is already set,
// in which case the new copy's object is destroyed; either way the object is marked to survive
// screen changes.
//
// Use: class SoundManager : public PersistantSingleton<SoundManager> { ... };
#pragma once

#include <spdlog/spdlog.h>

#include <typeinfo>

#include "platform/ui/stage.hpp"

namespace Orvane::Scripts::Common {

template <class T>
class GenericSingleton : public ui::Component {
 public:
  static T* Instance() {
    if (T* t = Remembered().Get(); t && !t->IsDestroyPending()) return t;
    if (ui::Stage* stage = ui::Stage::Current()) {
      if (T* found = stage->GetScreenRoot().template GetComponentInChildren<T>()) {
        Remembered() = found;
        return found;
      }
    }
    spdlog::error("GenericSingleton: no {} in the current screen", ui::Demangle(typeid(T)));
    return nullptr;
  }

 protected:
  GenericSingleton() = default;
  GenericSingleton(const GenericSingleton& other) : ui::Component(other) {}

  void BeforeAwake() override {
    T* current = Remembered().Get();
    T* self = static_cast<T*>(this);
    if (current && current != self && !current->IsDestroyPending()) {
      spdlog::error("GenericSingleton: a second {} on '{}' destroys itself; the instance is on '{}'",
                    ui::Demangle(typeid(T)), GetNode().GetPath(), current->GetNode().GetPath());
      Destroy();
      return;
    }
    Remembered() = self;
  }

 private:
  static ui::Ref<T>& Remembered() {
    static ui::Ref<T> instance;
    return instance;
  }
};

template <class T>
class PersistantSingleton : public ui::Component {
 public:
  // The instance, or null before one has awoken (or after it was destroyed).
  static T* Instance() { return Remembered().Get(); }

 protected:
  PersistantSingleton() = default;
  PersistantSingleton(const PersistantSingleton& other) : ui::Component(other) {}

  void BeforeAwake() override {
    T* current = Remembered().Get();
    T* self = static_cast<T*>(this);
    if (current && current != self) {
      spdlog::info("PersistantSingleton: {} already kept on '{}'; destroying '{}'", ui::Demangle(typeid(T)),
                   current->GetNode().GetPath(), GetNode().GetPath());
      GetNode().Destroy();
    } else {
      Remembered() = self;
    }
    GetStage().KeepAcrossScreens(GetNode());
  }

 private:
  static ui::Ref<T>& Remembered() {
    static ui::Ref<T> instance;
    return instance;
  }
};

}  // namespace Orvane::Scripts::Common
