// Data files keep the console's big-endian order; loaders swap explicitly
// through these helpers and never rely on the host's order.
#pragma once
#include <cstring>
#include "platform/types.h"

namespace plat {

inline u16 be16(const void* p) {
  const u8* b = static_cast<const u8*>(p);
  return static_cast<u16>((b[0] << 8) | b[1]);
}
inline u32 be32(const void* p) {
  const u8* b = static_cast<const u8*>(p);
  return (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
}
inline f32 bef32(const void* p) {
  u32 v = be32(p);
  f32 f;
  std::memcpy(&f, &v, 4);
  return f;
}
inline void put_be16(void* p, u16 v) {
  u8* b = static_cast<u8*>(p);
  b[0] = u8(v >> 8);
  b[1] = u8(v);
}
inline void put_be32(void* p, u32 v) {
  u8* b = static_cast<u8*>(p);
  b[0] = u8(v >> 24);
  b[1] = u8(v >> 16);
  b[2] = u8(v >> 8);
  b[3] = u8(v);
}
inline void put_bef32(void* p, f32 f) {
  u32 v;
  std::memcpy(&v, &f, 4);
  put_be32(p, v);
}
// Little-endian, for the few formats that use it (stream chunk headers).
inline u16 le16(const void* p) {
  const u8* b = static_cast<const u8*>(p);
  return static_cast<u16>(b[0] | (b[1] << 8));
}
inline u32 le32(const void* p) {
  const u8* b = static_cast<const u8*>(p);
  return u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
}
inline void put_le16(void* p, u16 v) {
  u8* b = static_cast<u8*>(p);
  b[0] = u8(v);
  b[1] = u8(v >> 8);
}
inline void put_le32(void* p, u32 v) {
  u8* b = static_cast<u8*>(p);
  b[0] = u8(v);
  b[1] = u8(v >> 8);
  b[2] = u8(v >> 16);
  b[3] = u8(v >> 24);
}

}  // namespace plat
