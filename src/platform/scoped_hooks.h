#pragma once

#include <utility>

namespace platform {

// Installs a set of hooks for the lifetime of a scope; `Set` installs hooks and
// returns the previous ones, which come back at the end of the scope.
template <typename Hooks, Hooks (*Set)(Hooks)>
class ScopedHooks {
  public:
    explicit ScopedHooks(Hooks hooks) : previous_(Set(std::move(hooks))) {}
    ~ScopedHooks() { Set(std::move(previous_)); }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

  private:
    Hooks previous_;
};

}  // namespace platform
