/*
 * Counts nested scopes per thread, so a scope affects only its own thread.
 */
#include "platform/hostalloc.h"

namespace plat {
namespace {
thread_local int t_depth = 0;
}
bool HostAllocActive() { return t_depth > 0; }
HostAllocScope::HostAllocScope() { ++t_depth; }
HostAllocScope::~HostAllocScope() { --t_depth; }
}  // namespace plat
