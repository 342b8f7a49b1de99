// The replaceable global allocation operators. They live apart from the rest
// of the heap's operators because they must be linked into every program
// itself: where the core is a shared library, a sanitizer's own operators
// would otherwise be found first.
#include <cstddef>
#include <new>

#include "Source/Common/Memory/mem_local.h"

namespace {
void* AllocateOrThrow(std::size_t size) {
  void* p = _MemOperatorNew(size);
  // The language gives a plain new-expression no way to see a null result.
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return _MemOperatorNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return _MemOperatorNew(size); }
void operator delete(void* p) noexcept { _MemOperatorDelete(p); }
void operator delete[](void* p) noexcept { _MemOperatorDelete(p); }
void operator delete(void* p, std::size_t) noexcept { _MemOperatorDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { _MemOperatorDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { _MemOperatorDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { _MemOperatorDelete(p); }
