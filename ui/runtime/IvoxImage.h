// The interface-movie image: field offsets of the constant table, character
// records, timelines and frame controls, as the loader, the validator and the
// movie tools read them. Every field is a big-endian 32-bit word.
#pragma once
#include "platform/byteorder.h"
#include "platform/types.h"

namespace ivoximg {

// Constant table.
constexpr u32 kConstRoot = 20;
constexpr u32 kConstItems = 28;
constexpr u32 kConstHeaderSize = 32;
constexpr u32 kConstItemSize = 8;

// Every character record.
constexpr u32 kType = 0;
constexpr u32 kRoot = 4;
constexpr u32 kRootAfterUnresolve = 0x09876543u;

enum CharacterType : u32 {
  kShape = 1,
  kEditText = 2,
  kFont = 3,
  kButton = 4,
  kSprite = 5,
  kSound = 6,
  kImage = 7,
  kMorph = 8,
  kAnimation = 9,
  kStaticText = 10,
};
// Stored record size of a type (0 for an unknown type).
inline constexpr u32 kRecordSizes[11] = {0, 28, 60, 20, 64, 20, 12, 12, 16, 60, 56};
constexpr u32 RecordSize(u32 type) { return type <= 10 ? kRecordSizes[type] : 0; }

// Shape.
constexpr u32 kShapeBounds = 8, kShapeHandle = 24;
// Edit text.
constexpr u32 kTextBox = 8, kTextFont = 24, kTextAlign = 28, kTextColour = 32, kTextHeight = 36, kTextMultiline = 44,
              kTextWordWrap = 48, kTextInitial = 52, kTextVariable = 56;
// Font.
constexpr u32 kFontName = 8, kFontGlyphCount = 12, kFontGlyphs = 16;
// Button.
constexpr u32 kButtonBounds = 12, kButtonTriCount = 28, kButtonVertCount = 32, kButtonVerts = 36, kButtonTris = 40,
              kButtonRecordCount = 44, kButtonRecords = 48, kButtonActionCount = 52, kButtonActions = 56,
              kButtonSounds = 60;
constexpr u32 kButtonRecordSize = 68, kButtonRecordChar = 4, kButtonActionSize = 8, kButtonActionStream = 4;
constexpr u32 kButtonSoundSlots = 4;
// Sprite and root: the movie at 8.
constexpr u32 kMovie = 8;
constexpr u32 kMovieFrameCount = 0, kMovieFrames = 4, kMovieLabels = 8;
constexpr u32 kFrameSize = 8, kFrameControlCount = 0, kFrameControls = 4;
// Sound and image handles.
constexpr u32 kHandle = 8;
// Morph.
constexpr u32 kMorphStart = 8, kMorphEnd = 12;
// Root record.
constexpr u32 kRootCharCount = 20, kRootCharTable = 24, kRootFrameMs = 36, kRootImportCount = 40, kRootImports = 44,
              kRootExportCount = 48, kRootExports = 52, kRootCounter = 56;
constexpr u32 kImportSize = 16, kImportFile = 0, kImportName = 4, kImportIndex = 8, kImportRef = 12;
constexpr u32 kExportSize = 8, kExportName = 0, kExportIndex = 4;
// Static text.
constexpr u32 kStaticBounds = 8, kStaticMatrix = 24, kStaticRecordCount = 48, kStaticRecords = 52;
constexpr u32 kStaticRecordSize = 56, kStaticRecFont = 0, kStaticRecGlyphCount = 48, kStaticRecGlyphs = 52;

// Frame controls.
enum ControlType : u32 {
  kCtlAction = 1,
  kCtlLabel = 2,
  kCtlPlace = 3,
  kCtlRemove = 4,
  kCtlBackground = 5,
  kCtlSound = 6,
  kCtlNone = 7,
  kCtlInitActions = 8,
};
inline constexpr u32 kControlSizes[9] = {0, 8, 8, 64, 8, 8, 8, 4, 12};
constexpr u32 ControlSize(u32 type) { return type <= 8 ? kControlSizes[type] : 0; }
constexpr u32 kCtlStream = 4;  // action: stream; label: text
constexpr u32 kPlaceFlags = 4, kPlaceDepth = 8, kPlaceChar = 12, kPlaceMatrix = 16, kPlaceColour = 40,
              kPlaceRatio = 48, kPlaceName = 52, kPlaceClipDepth = 56, kPlaceClipActions = 60;
constexpr u32 kPlaceMove = 1, kPlaceHasChar = 2, kPlaceHasMatrix = 4, kPlaceHasColour = 8, kPlaceHasName = 0x20,
              kPlaceHasClipActions = 0x80;
constexpr u32 kRemoveDepth = 4, kSoundChar = 4, kInitSprite = 4, kInitStream = 8;
constexpr u32 kClipCount = 0, kClipEntries = 4, kClipEntrySize = 12, kClipEntryStream = 8;
// Depths 16384 and up belong to instances that scripts create.
constexpr u32 kMaxTimelineDepth = 16384;

inline u32 W(const u8* p) { return plat::be32(p); }
inline void SetW(u8* p, u32 v) { plat::put_be32(p, v); }
// An aligned operand starts at the next multiple of 4 at or after p.
inline u8* AlignedOperand(const u8* p) {
  return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
}

}  // namespace ivoximg
