// KivStringC: the runtime's shared, reference-counted byte string.
//
// A string is one pointer to a representation that copies share; every change
// first makes the representation private (copy on write). Representations come
// from the host's memory callbacks; the empty one is static and never freed.
// Sizes, capacities and sharing counts are 32-bit; one text holds at most
// kMaxSize bytes, longer results are cut and the cut is reported once.
#pragma once
#include <cstdarg>

#include "platform/types.h"

struct IvoxUserFunctions;

class KivStringC {
 public:
  struct StringDataC {
    u32 m_uRefCount;
    u32 m_uSize;
    u32 m_uMaxSize;  // text bytes that fit without reallocating
    u32 m_uHash;     // cached name hash, 0 until computed
    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
  };
  enum CBPushZero { CB_NO_PUSH_ZERO = 0, CB_PUSH_ZERO = 1 };
  enum EmptyString { EMPTY_STRING = 0 };

  static constexpr u32 kMaxSize = 1u << 20;

  KivStringC();
  KivStringC(EmptyString);  // NOLINT
  KivStringC(const char* text);  // NOLINT: converts like the text it holds
  KivStringC(const KivStringC& other);
  explicit KivStringC(unsigned int capacity);
  KivStringC(unsigned int byte, unsigned int count);
  ~KivStringC();
  KivStringC& operator=(const KivStringC& other);
  KivStringC& operator=(const char* text);
  void Clear();

  const char* c_str() const { return m_pData->Text(); }
  operator const char*() const { return m_pData->Text(); }  // NOLINT
  u32 Size() const { return m_pData->m_uSize; }
  u32 MaxSize() const { return m_pData->m_uMaxSize; }
  u32 RefCount() const { return m_pData->m_uRefCount; }
  const StringDataC* Data() const { return m_pData; }
  bool IsEmpty() const;
  bool IsEnoughSize(unsigned int n) const { return n < m_pData->m_uMaxSize; }
  bool operator==(const KivStringC& other) const;
  bool operator==(const char* text) const;

  // Byte index of the first occurrence at or after start, or -1.
  int Find(const char* text, int start) const;
  int Find(char c, int start) const;
  KivStringC Left(int n) const;
  KivStringC Mid(int start) const;
  KivStringC Mid(int start, int count) const;

  // The 16-bit case-insensitive name hash, computed once and cached.
  u16 Hash() const {
    if (m_pData->m_uHash == 0) CalculateHashValue();
    return u16(m_pData->m_uHash);
  }
  void CalculateHashValue() const;
  // Bits above the 16-bit hash that callers may cache facts about the text
  // in; any change of the text clears them with the hash.
  static constexpr u32 kHashFlagsKnown = 0x10000u;
  static constexpr u32 kHashFlagPlain = 0x20000u;
  static constexpr u32 kHashFlagOrdinary = 0x40000u;
  u32 HashFlags() const { return m_pData->m_uHash & ~0xFFFFu; }
  void SetHashFlags(u32 flags) const {
    Hash();
    m_pData->m_uHash |= flags;
  }
  static u16 HashOf(const char* text);

  KivStringC& operator+=(const KivStringC& other);
  KivStringC& operator+=(const char* text) {
    if (text && m_pData->m_uSize != 0) {
      AppendBytes(text, u32(__builtin_strlen(text)));
      return *this;
    }
    return AppendToEmpty(text);
  }
  friend KivStringC operator+(const char* text, const KivStringC& s);
  void Append(const char* text, unsigned int max);
  void ReserveSize(unsigned int n);
  int Delete(int start, int count);
  int EndWithRemove(const char* suffix);
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  void ChangeBuffer(unsigned int capacity, unsigned int sourceOffset, unsigned int copyLength, CBPushZero push,
                    unsigned int newSize);

  // UTF-8: characters of 1 to 4 bytes; a decoded 0 (or a NUL inside a
  // character) ends the text.
  static const char* UTF8_ReadCharacter(const char* p, int* out);
  int UTF8_Size() const;
  char* UTF8_GetBuffer(int n);
  const char* UTF8_GetBuffer(int n) const;
  KivStringC UTF8_Mid(int start) const;
  KivStringC UTF8_Mid(int start, int count) const;
  void UTF8_Append(const char* text, int n);
  int UTF8_Find(const char* text, int start) const;
  void UTF8_MakeLower();
  void UTF8_MakeUpper();
  void UTF8_Initialize(int codePoint);

  // Representation counts for tables that keep bare representations (the
  // property hash's keys); FromData shares one.
  static void RetainData(const StringDataC* d) { ++const_cast<StringDataC*>(d)->m_uRefCount; }
  static void ReleaseData(const StringDataC* d) { Release(const_cast<StringDataC*>(d)); }
  static KivStringC FromData(const StringDataC* d) {
    KivStringC s;
    RetainData(d);
    Release(s.m_pData);
    s.m_pData = const_cast<StringDataC*>(d);
    return s;
  }

  static const IvoxUserFunctions* sIvoxCallbacks;
  static StringDataC& s_EmptyInternalData;
  // Clears the once-per-start report of a cut text.
  static void ResetCutReport();

 private:
  void InitFromBuffer(const char* text, u32 len);
  KivStringC& AppendToEmpty(const char* text);
  // In place while the representation is private and roomy; a source inside
  // the text itself lies before the end, so the copy cannot overlap.
  void AppendBytes(const char* bytes, u32 len) {
    StringDataC* d = m_pData;
    if (d->m_uRefCount == 1 && len <= d->m_uMaxSize - d->m_uSize) {
      char* end = d->Text() + d->m_uSize;
      __builtin_memcpy(end, bytes, len);
      end[len] = 0;
      d->m_uSize += len;
      d->m_uHash = 0;
      return;
    }
    AppendBytesSlow(bytes, len);
  }
  void AppendBytesSlow(const char* bytes, u32 len);
  void UTF8_Rewrite(bool upper);
  static StringDataC* Allocate(u32 allocSize);
  static void Release(StringDataC* d);
  static u32 Cap(u64 n);
  StringDataC* m_pData;
};
