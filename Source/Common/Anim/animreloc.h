// In-place relocation of the offline files of the animation modules
// (animation files, big files, sequence files, character skeletons): every
// field is turned from big-endian to host order once, every offset into an
// address once, and nothing may point outside the image. Each byte remembers
// what it became, so records shared by several owners are turned once and a
// byte used both as an offset and as data refuses the image.
#pragma once
#include <cstring>
#include <vector>

#include "platform/byteorder.h"
#include "platform/types.h"

class AnimRelocatorC {
 public:
  static constexpr u32 kNull = 0xFFFFFFFFu;
  static constexpr u32 kFail = 0xFFFFFFFEu;

  AnimRelocatorC(void* pBase, u32 Size) : m_pBase(static_cast<u8*>(pBase)), m_uSize(Size), m_aMark(Size, 0) {}
  // Checking an image this relocator already turned, at the same address:
  // the same walk and the same bounds, but offsets are read as the addresses
  // they became and nothing is written.
  enum CheckOnlyT { kCheckOnly };
  AnimRelocatorC(void* pBase, u32 Size, CheckOnlyT) : AnimRelocatorC(pBase, Size) { m_bCheckOnly = true; }
  bool CheckOnly() const { return m_bCheckOnly; }
  // No record may start below Floor (a file's fixed header, which its loader
  // still writes after relocation).
  void SetFloor(u32 Floor) { m_uFloor = Floor; }

  bool Ok() const { return m_bOk; }
  void Fail() { m_bOk = false; }
  u8* Base() const { return m_pBase; }
  u32 Size() const { return m_uSize; }
  bool Has(u64 Off, u64 Len) const { return Off <= m_uSize && Len <= m_uSize - Off; }

  // Turns the offset stored at At into an address of a record of Need bytes
  // aligned to Align; 0 stays null (kNull) when Nullable. Returns the record's
  // offset, kNull or kFail (the image is then refused).
  u32 Ptr(u32 At, u64 Need, u32 Align, bool Nullable) {
    if (!m_bOk || !Has(At, 4) || At % 4) return Refuse();
    if (m_aMark[At] == kPtr) {
      u32 host;
      std::memcpy(&host, m_pBase + At, 4);
      if (!host) return kNull;
      return host - Addr(0);
    }
    for (u32 i = 0; i < 4; ++i)
      if (m_aMark[At + i]) return Refuse();
    for (u32 i = 0; i < 4; ++i) m_aMark[At + i] = kPtr;
    if (m_bCheckOnly) {
      u32 host;
      std::memcpy(&host, m_pBase + At, 4);
      if (host == 0) return Nullable ? kNull : Refuse();
      // A nullable offset 0 was turned into null, never into the image's start.
      const u32 v = host - Addr(0);
      if ((v == 0 && Nullable) || v < m_uFloor || !Has(v, Need) || (Align > 1 && v % Align)) return Refuse();
      return v;
    }
    const u32 v = plat::be32(m_pBase + At);
    if (v == 0 && Nullable) {
      std::memset(m_pBase + At, 0, 4);
      return kNull;
    }
    if (v < m_uFloor || !Has(v, Need) || (Align > 1 && v % Align)) return Refuse();
    const u32 a = Addr(v);
    std::memcpy(m_pBase + At, &a, 4);
    return v;
  }
  // Writes a null into a pointer field (a table entry the format clears).
  bool Clear(u32 At) {
    if (!m_bOk || !Has(At, 4) || At % 4) return No();
    for (u32 i = 0; i < 4; ++i) {
      if (m_aMark[At + i] && m_aMark[At + i] != kPtr) return No();
      m_aMark[At + i] = kPtr;
    }
    if (m_bCheckOnly) return U32(At) == 0 || No();
    std::memset(m_pBase + At, 0, 4);
    return true;
  }
  // Turns a field of 2 or 4 bytes to host order; true when it was turned now
  // (false when it was already, or the image is refused). A field turned
  // before counts only when it is the same field: a wider or narrower one
  // over its bytes refuses the image.
  bool Swap(u32 At, u32 Width) {
    if (!m_bOk || !Has(At, Width) || At % Width) return No();
    const u8 head = Width == 2 ? kData2 : kData4;
    if (m_aMark[At] == head) {
      for (u32 i = 1; i < Width; ++i)
        if (m_aMark[At + i] != kDataRest) return No();
      return false;
    }
    for (u32 i = 0; i < Width; ++i)
      if (m_aMark[At + i]) return No();
    if (!m_bCheckOnly) {
      if (Width == 2) {
        const u16 v = plat::be16(m_pBase + At);
        std::memcpy(m_pBase + At, &v, 2);
      } else {
        const u32 v = plat::be32(m_pBase + At);
        std::memcpy(m_pBase + At, &v, 4);
      }
    }
    m_aMark[At] = head;
    for (u32 i = 1; i < Width; ++i) m_aMark[At + i] = kDataRest;
    return true;
  }
  bool Swap16(u32 At) { return Swap(At, 2); }
  bool Swap32(u32 At) { return Swap(At, 4); }
  // Host-order reads of fields already turned.
  u16 U16(u32 At) const {
    u16 v = 0;
    if (Has(At, 2)) std::memcpy(&v, m_pBase + At, 2);
    return v;
  }
  u32 U32(u32 At) const {
    u32 v = 0;
    if (Has(At, 4)) std::memcpy(&v, m_pBase + At, 4);
    return v;
  }
  // Marks a byte range as data kept as stored (so it can serve neither as an
  // offset nor as a field turned to host order).
  bool Keep(u32 At, u64 Len) {
    if (!m_bOk || !Has(At, Len)) return No();
    for (u64 i = 0; i < Len; ++i) {
      if (m_aMark[At + i] != 0 && m_aMark[At + i] != kRaw) return No();
      m_aMark[At + i] = kRaw;
    }
    return true;
  }
  u32 Addr(u32 Off) const { return u32(reinterpret_cast<uintptr_t>(m_pBase)) + Off; }

 private:
  // A field turned to host order marks its first byte by its width and the
  // rest as its continuation.
  static constexpr u8 kData2 = 1, kPtr = 2, kRaw = 3, kData4 = 4, kDataRest = 5;
  u32 Refuse() {
    m_bOk = false;
    return kFail;
  }
  bool No() {
    m_bOk = false;
    return false;
  }
  u8* m_pBase;
  u32 m_uSize;
  std::vector<u8> m_aMark;
  bool m_bOk = true;
  bool m_bCheckOnly = false;
  u32 m_uFloor = 0;
};
