// Blend damage: eight records of private body (and underside) model copies
// that damaged cars borrow; synthesis turns the body-damage targets into
// blend weights and blends the copies, which the car drawing then draws.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "platform/types.h"

struct Car_t;

inline constexpr s32 CARBLEND_RECORDS = 8;
inline constexpr s32 CARBLEND_BODY_LEVELS = 3;
inline constexpr s32 CARBLEND_UNDER_LEVELS = 2;
inline constexpr u32 CARBLEND_UNDER_BUF_SIZE = 3072;
extern const u32 _LLCarBlend_uCarBufSize[CARBLEND_BODY_LEVELS];
extern const u32 _LLCarBlend_uModifiedBufSize[CARBLEND_BODY_LEVELS];

struct LLCarBlendParm_t {
  TMModel_T* pBody;       // levels 0-2
  TMModel_T* pUnderside;  // levels 0-1
  s32 iSeries;            // SeriesE
};
struct LLCarBlendRecord_t {
  TMBuffer_T aBodyBuf[CARBLEND_BODY_LEVELS];
  TMModel_T aBody[CARBLEND_BODY_LEVELS];
  TMBuffer_T aUnderBuf[CARBLEND_UNDER_LEVELS];
  TMModel_T aUnder[CARBLEND_UNDER_LEVELS];
  s32 iIndex;
};
struct LLCarBlendAssign_t {
  Car_t* apOwner[CARBLEND_RECORDS];  // null when free
  s32 iNumFree;
};
extern LLCarBlendAssign_t _LLCarBlend_Assign;
extern LLCarBlendRecord_t _LLCarBlend_Records[CARBLEND_RECORDS];
// One weight per blend channel of the series (4096 = 1.0).
extern u16* _LLCarBlend_TgtDmgBuf;
extern u16* _LLCarBlend_underTgtDmgBuf;
extern s32 _LLCarBlend_iNumChannels;
extern s32 _LLCarBlend_iNumUnderChannels;

void LLCarBlendInit(const LLCarBlendParm_t& parm, bool hasUnderside);
void LLCarBlendShutdown(bool hasUnderside);
// True when the car has a record or was given the lowest free one.
bool LLCarBlendAssign(Car_t* car);
void LLCarBlendRemove(Car_t* car, bool hasUnderside);
void LLCarBlendSynthesize(Car_t* car, bool hasUnderside);
// The car's record (-1 none) and its blended copies (null without a record
// or outside the levels the record holds).
s32 LLCarBlendRecordOf(const Car_t* car);
TMModel_T* LLCarBlendGetBody(const Car_t* car, s32 level);
TMModel_T* LLCarBlendGetUnderside(const Car_t* car, s32 level);
// Number of syntheses that blended (tests).
u32 LLCarBlendSynthCount();
