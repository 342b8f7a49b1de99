// The host layer sits beneath the heap manager: its own allocations (host
// containers, thread records) must never reach the game's heaps, whose lock is
// built on the host layer's primitives. While a scope is open on a thread, the
// global allocation operators use the C library.
#pragma once

#include <utility>

namespace plat {

bool HostAllocActive();

class HostAllocScope {
 public:
  HostAllocScope();
  ~HostAllocScope();
  HostAllocScope(const HostAllocScope&) = delete;
  HostAllocScope& operator=(const HostAllocScope&) = delete;
};

// A host object made in host memory whatever the caller's scope.
template <class T, class... Args>
T* HostNew(Args&&... args) {
  HostAllocScope scope;
  return new T{std::forward<Args>(args)...};
}

}  // namespace plat
