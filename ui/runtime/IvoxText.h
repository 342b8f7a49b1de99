// Text fields: the settings a field hands the host with its text, the binding
// to a script variable, the change flags that decide when the host string is
// rebuilt, and the members scripts read and write.
#pragma once
#include "ui/runtime/IvoxAnimation.h"

// The four settings of a text format that a field keeps (font, size,
// colour, alignment); -1 / 3 mean not set.
struct IvoxTextFormatCopy {
  KivStringC font;
  float size = -1.0f;
  s32 color = -1;
  s32 align = IvoxStringAlignment_None;
};

// Change flags of a text field (the word handed to the host as eFlags).
enum IvoxTextFlags : u32 {
  kIvoxTextAllocated = 0x1,
  kIvoxTextChanged = 0x2,
  kIvoxTextSettings = 0x4,
  kIvoxTextAutoSizeNew = 0x8,
  kIvoxTextAutoSizeAgain = 0x10,
  kIvoxTextBackground = 0x20,
  kIvoxTextBackgroundColour = 0x40,
  kIvoxTextBorder = 0x80,
  kIvoxTextBorderColour = 0x100,
  kIvoxTextTextOrScroll = 0x200,
  kIvoxTextColour = 0x400,
  kIvoxTextWordWrap = 0x1000,
  kIvoxTextHeight = 0x2000,
  kIvoxTextWidth = 0x4000,
  kIvoxTextFont = 0x8000,
  kIvoxTextFontHeight = 0x10000,
  kIvoxTextAlignment = 0x20000,
};

class IvoxCharacterTextInst : public IvoxCharacterInst {
 public:
  ~IvoxCharacterTextInst() override;
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;

  // Start values from the record, then the binding (a new instance).
  void Init(IvoxCIH* handle);
  void SetText(IvoxCIH* handle);
  void UpdateText(IvoxCIH* handle);
  void ensureStringAllocated(IvoxCIH* handle);
  // The host string to draw, or null (none, or an empty text).
  void* DrawableString() const;

  IvoxValue* setTextFormat(int argc);
  IvoxValue* getTextFormat(int argc) const;

  KivStringC m_text;
  KivStringC m_variable;
  void* m_pHostString = nullptr;
  u32 m_uTextColour = 0;
  s32 m_iMaxScroll = 1;
  s32 m_iScroll = 1;
  u32 m_uOwnsCharacter = 0;
  s32 m_iBorder = 0;
  s32 m_iBackground = 0;
  u32 m_uBackgroundColour = 0xFFFFFFFFu;
  u32 m_uBorderColour = 0xFF000000u;
  IvoxStringAlignment m_eBoxAlignment = IvoxStringAlignment_None;
  IvoxStringAlignment m_eAlignment = IvoxStringAlignment_Left;
  float m_fTextWidth = 0, m_fTextHeight = 0, m_fStrLen = 0;
  float m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
  float m_fFontHeight = 0;
  s32 m_iFont = -1;
  IvoxTextFormatCopy* m_pTextFormat = nullptr;
  u32 m_uFlags = 6;
};

// The text instance of a defined text-field handle, or null.
IvoxCharacterTextInst* IvoxTextOf(const IvoxCIH* h);
// The font record at index of a file root (null when out of range or not a
// font).
const IvoxCharacter* IvoxFontRecord(const IvoxCharacter* root, s32 index);
// Builds the edit-text record createTextField places (owned by the field).
IvoxCharacter* IvoxNewTextRecord(IvoxCharacter* root, float width, float height);
