// A member-name table of a native class: a declarative word list with an
// open-addressing hash table built at compile time; a lookup compares the
// length and the bytes exactly (member names of native classes are
// case-sensitive).
#pragma once
#include <array>
#include <cstring>

#include "ui/runtime/IvoxMemberNames.h"

namespace ivoxwords {

constexpr u32 Hash(const char* text, unsigned int length) {
  u32 h = 0x811C9DC5u;
  for (unsigned int i = 0; i < length; ++i) h = (h ^ u8(text[i])) * 16777619u;
  return h ^ length;
}
constexpr unsigned int Length(const char* s) {
  unsigned int n = 0;
  while (s[n]) ++n;
  return n;
}

// Slots hold entry index + 1 (0: empty), linear probing.
template <size_t N, size_t Slots>
struct Table {
  std::array<IvoxWordEntry, N> words;
  std::array<u16, Slots> slots{};
  unsigned int minLength = ~0u, maxLength = 0;

  constexpr explicit Table(const std::array<IvoxWordEntry, N>& w) : words(w) {
    static_assert(Slots >= 2 * N && (Slots & (Slots - 1)) == 0);
    for (size_t i = 0; i < N; ++i) {
      const unsigned int len = Length(w[i].name);
      if (len < minLength) minLength = len;
      if (len > maxLength) maxLength = len;
      u32 s = Hash(w[i].name, len) & (Slots - 1);
      while (slots[s]) s = (s + 1) & (Slots - 1);
      slots[s] = u16(i + 1);
    }
  }
  const IvoxWordEntry* Find(const char* text, unsigned int length) const {
    if (!text || length < minLength || length > maxLength) return nullptr;
    for (u32 s = Hash(text, length) & (Slots - 1); slots[s]; s = (s + 1) & (Slots - 1)) {
      const IvoxWordEntry& e = words[slots[s] - 1];
      if (Length(e.name) == length && std::memcmp(e.name, text, length) == 0) return &e;
    }
    return nullptr;
  }
};

}  // namespace ivoxwords
