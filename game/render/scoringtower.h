// Scoring towers: trackside pylons showing the lap and the running order's
// car numbers, placed from the track's type-3 objects, their model and
// digit images from tk_score.dat.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct ResFileT;

inline constexpr u32 kScoringTowerMax = 3;
inline constexpr u32 kScoringTowerRows = 33;
inline constexpr u32 kScoringTowerDigits = 3;
inline constexpr u32 kScoringTowerDigitValues = 11;  // 0-9 and blank
inline constexpr s32 kScoringTowerBlank = 10;
inline constexpr u32 kScoringTowerEntries = (kScoringTowerRows + 1) * kScoringTowerDigits;  // 102
inline constexpr u32 kScoringTowerDayDigits = 63;
inline constexpr u32 kScoringTowerNightDigits = 64;
inline constexpr u32 kScoringTowerObjectType = 3;

struct ScoringTowerDigitEntry_t {
  s16 next;  // -1 ends
  u8 group;  // 0 the lap counter, r for row r
  u8 position;
};

struct ScoringTowerInfoT {
  u32 uNumTowers;
  u32 uModelEntry;
  u32 uDigitEntry;
  u32 uNumRows;
  Vec3_t avPos[kScoringTowerMax];
  s32 aiAngles[kScoringTowerMax][3];
  s32 aiLap[kScoringTowerDigits];
  s32 aiRows[kScoringTowerRows][kScoringTowerDigits];
  ScoringTowerDigitEntry_t aEntries[kScoringTowerEntries];
  s16 aiHeads[kScoringTowerDigitValues];
  ResFileT* pFile;
  Mat_t aWorld[kScoringTowerMax];
  u32 auVis[kScoringTowerMax][5];
  u32 auBest[kScoringTowerMax];
};

extern ScoringTowerInfoT* _ScoringTower_pInfo;
extern u8 _ScoringTower_bUpdate;

void ScoringTowerInit();
void ScoringTowerShutdown();
void ScoringTowerSetUpdateFlag();
void ScoringTowerProcess();
u32 LLScoringTowerInit(ScoringTowerInfoT* info);
void LLScoringTowerShutdown();
void LLScoringTowerRender();
// Each tower's visibility in the viewports given (null: none) and its best
// over them (the render's first half).
struct VptRenderViewport_t;
void LLScoringTowerCull(const VptRenderViewport_t* const* vpts, u32 n);
// Draws the towers whose best visibility is not 0 (the render's second half).
void LLScoringTowerDrawVisible();
// Binds a tower model and digit library already in memory (the caller
// keeps them), for drawing without the tower file.
void LLScoringTowerBindImages(ScoringTowerInfoT* info, void* model, u32 modelSize, void* digits, u32 digitSize);

// Digit conversions: a number (blank in front, 0 as a single 0, the lowest
// three digits) and a text (up to three characters right-aligned; a
// character that is no digit shows blank).
void ScoringTowerNumberDigits(s32 number, s32 out[kScoringTowerDigits]);
void ScoringTowerTextDigits(const char* text, s32 out[kScoringTowerDigits]);
// A tower's world matrix: at its position, turned by its angles (x, y, z in
// 24-bit units) and stood up from the model's y-up frame.
void ScoringTowerWorldMatrix(const Vec3_t& pos, const s32 angles[3], Mat_t* out);
// Rebuilds the eleven draw lists from the digits.
void ScoringTowerBuildLists(ScoringTowerInfoT* info);
