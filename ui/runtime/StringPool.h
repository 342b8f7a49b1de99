// The string value and the string pool: interned stream constants shared by
// every loaded movie, the runtime's 176 fixed names, and the free list of
// spare string values.
#pragma once
#include "ui/runtime/IvoxValue.h"

// The script string value.
class IvoxString : public IvoxValue {
 public:
  // A fresh string value (count 0, queued), from the free list when it has one.
  static IvoxString* Create(const char* text);
  static IvoxString* Create(const KivStringC& text);
  // A fresh value with an empty text; a spare keeps its own buffer for it.
  static IvoxString* CreateSpare() { return TakeSpare(); }

  void ForceDelete() override { ToFreeList(); }
  void DeleteThis() override { ToFreeList(); }
  // `length` and the twelve methods; every other name reads as undefined.
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  static void CleanNativeFunctions();

  KivStringC str;
  IvoxString* mpNext = nullptr;  // next in a pool bucket or in the free list

 private:
  friend class StringPool;
  IvoxString() : IvoxValue(IvoxVFT_String) {}
  static IvoxString* TakeSpare();
  void ToFreeList();
};

class StringPool {
 public:
  static constexpr int kNumConstants = 176;
  static constexpr int kSuperName = 158;  // "super"
  static constexpr int kMaxUses = 255;  // a string used this often stays pooled

  // Builds the fixed names and poolSize buckets (at least 1).
  static void Initialize(int poolSize);
  // The pooled string of this text, one use more.
  static IvoxString* GetFromPool(const char* text);
  // One use less; the last use unpools and releases the string.
  static void RemoveFromPool(IvoxString* s);
  // Frees every spare string.
  static void ClearTemporaryPool();
  static void Teardown();

  static int PoolUses(const IvoxString* s) { return s->getGCRoot(); }
  static u32 FreeCount();
  static int BucketOf(const char* text);

  static IvoxString** spPool;
  static int spPoolSize;
  static IvoxString* spFirstFree;
  static KivStringC saConstant[kNumConstants];
};
