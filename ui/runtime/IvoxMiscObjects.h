// The smaller native classes: Math, Key and Mouse (their member lookups;
// the singletons are declared with the value layer), LoadVars, Sound,
// TextFormat and Color.
#pragma once
#include "ui/runtime/IvoxObjects.h"

class IvoxCIH;
class IvoxCharacter;

struct IvoxMathMethods {
  // Math.random's value for one generator output: in [0, 1], the top 128
  // outputs rounding to 1.0.
  static float RandomOf(u32 r);
  static void CleanNativeFunctions();
};
struct IvoxKeyMethods {
  // The key code of each runtime input code 0 to 19 (-1: none).
  static const s32 BUTTONACTIONCODE_TO_KEYCODE[20];
  static void CleanNativeFunctions();
};
struct IvoxMouseMethods {
  static void CleanNativeFunctions();
};

// Variables sent and received as URL-encoded text through the host.
class IvoxLoadVars : public IvoxObject {
 public:
  IvoxLoadVars() : IvoxObject(8, IvoxVFT_LoadVars) {}
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  static void CleanNativeFunctions();
  u32 m_uLoaded = 0;
};

// A sound exported by the constructing instance's movie file, started
// through the host. The instance is held (one reference) rather than its
// file's root record, so a file unloaded meanwhile is never read.
class IvoxSound : public IvoxObject {
 public:
  explicit IvoxSound(IvoxValue* context);
  int GetNumGCPointers() const override { return 1 + m_hash.GetNumGCPointers(); }
  IvoxValue* GetGCPointer(int i) const override;
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override;
  void DestroyGCPointers() override;
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  // The file root of the owner while it is on stage, else null.
  IvoxCharacter* Root() const;
  static void CleanNativeFunctions();
  // attachSound, start and stop, and their method values once asked for.
  static IvoxValue* sMethod_attachSound(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_start(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_stop(IvoxValue* thisValue, int argc);
  static IvoxNativeFunction* psMethod_attachSound;
  static IvoxNativeFunction* psMethod_start;
  static IvoxNativeFunction* psMethod_stop;

  IvoxCIH* m_pOwner = nullptr;  // one reference
  void* m_pSound = nullptr;      // the host's handle, null while nothing is attached
  const char* m_pExportName = nullptr;
};

// The four text-format fields that text fields copy to and from.
struct TextFormat {
  KivStringC font;
  float size = -1.0f;  // -1: not set
  s32 color = -1;      // 0xRRGGBB, -1: not set
  s32 align = IvoxStringAlignment_None;
  void copyTextFormatObj(const TextFormat& source) {
    align = source.align;
    color = source.color;
    font = source.font;
    size = source.size;
  }
};

class IvoxTextFormat : public IvoxObject {
 public:
  IvoxTextFormat() : IvoxObject(8, IvoxVFT_TextFormat) {}
  // font, size and colour from arguments 0 to 2, the alignment from 6.
  static IvoxTextFormat* Construct(int argc);
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
  TextFormat m_format;
};

// A tint handle on one sprite or animation instance (one reference), or on
// nothing.
class IvoxScriptColour : public IvoxObject {
 public:
  explicit IvoxScriptColour(IvoxValue* target);
  int GetNumGCPointers() const override { return 1 + m_hash.GetNumGCPointers(); }
  IvoxValue* GetGCPointer(int i) const override;
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override;
  void DestroyGCPointers() override;
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  static void CleanNativeFunctions();
  // setRGB, getRGB, getTransform and setTransform, and their method values
  // once asked for.
  static IvoxValue* sMethod_setRGB(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_getRGB(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_getTransform(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_setTransform(IvoxValue* thisValue, int argc);
  static IvoxNativeFunction* psMethod_setRGB;
  static IvoxNativeFunction* psMethod_getRGB;
  static IvoxNativeFunction* psMethod_getTransform;
  static IvoxNativeFunction* psMethod_setTransform;

  IvoxCIH* m_pTarget = nullptr;
};
