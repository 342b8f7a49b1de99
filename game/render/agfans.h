// The autograph crowd's fans: two modules of the same shape (female, male),
// each an object type with its own list, and the fans' moods: wave or peer,
// try for an autograph when cued, then glad or mad.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "game/render/agscene_ll.h"
#include "game/render/motobj.h"
#include "platform/types.h"

inline constexpr u32 kAGFanObjTypeFemale = 13;
inline constexpr u32 kAGFanObjTypeMale = 12;
// Objects each fan type's pool holds.
inline constexpr u32 kAGFanMostFemales = 16;
inline constexpr u32 kAGFanMostMales = 34;
inline constexpr u16 kAGFanAnimIndex = 5;
inline constexpr u32 kAGFanNumStates = 24;
inline constexpr u32 kAGFanListSize = 256;
inline constexpr u32 kAGFanFlagAnimate = 0x1;
inline constexpr u32 kAGFanFlagDraw = 0x2;
inline constexpr u32 kAGFanEventCue = 0x1;

// The fans' states.
inline constexpr u32 kAGWaveStates[] = {1, 2, 3};
inline constexpr u32 kAGGladStates[] = {5, 6, 7};
inline constexpr u32 kAGMadStates[] = {12, 13};
inline constexpr u32 kAGPeerStates[] = {16, 17, 18, 19};
inline constexpr u32 kAGTryStates[] = {23};

// The list functions of a fan type.
enum AGFanFuncE : u32 { AGFAN_FUNC_BEGIN = 0, AGFAN_FUNC_END, AGFAN_FUNC_PROCESS, AGFAN_FUNC_DRAW, AGFAN_NUM_FUNCS };

struct VLFemaleFan_Parm_t {
  f32 afPos[3];
  LLVLFemaleFanAddParm_t Draw;
};
struct VLMaleFan_Parm_t {
  f32 afPos[3];
  LLVLMaleFanAddParm_t Draw;
};

struct VLFemaleFan_t {
  ObjHdr_t Hdr;
  LLMotObjDef_t Def;
  Character_t Char;
  u32 uFlags;
  LLVLFemaleFanAddParm_t Draw;
  u8 bActive;
};
struct VLMaleFan_t {
  ObjHdr_t Hdr;
  LLMotObjDef_t Def;
  Character_t Char;
  u32 uFlags;
  LLVLMaleFanAddParm_t Draw;
  u8 bActive;
};

// How a fan starts: its matrix, position and starting state.
struct VLFanAnimInitParms_t {
  Mat_t Matrix;
  f32 afPos[3];
  u16 uStartState;
};
using VLFemaleFanAnimInitParms_t = VLFanAnimInitParms_t;
using VLMaleFanAnimInitParms_t = VLFanAnimInitParms_t;

void AutographFemaleFanInit();
void AutographFemaleFanShutdown();
VLFemaleFan_t* AutographFemaleFanAddInstance(const VLFemaleFan_Parm_t* pParm);
void AutographFemaleFanDeleteInstance(VLFemaleFan_t* pFan);
// The phase (frames) the pose is advanced by at the start.
void AutographFemaleFanInitAnim(VLFemaleFan_t* pFan, const VLFemaleFanAnimInitParms_t* pParms, f32 phase);
void AutographFemaleFanStartAnim(VLFemaleFan_t* pFan);
void AutographFemaleFanStopAnim(VLFemaleFan_t* pFan);
void AutographFemaleFanProcessAnim(f32 frames);
void AutographFemaleFanDraw();
u32 AutographFemaleFanGetCount();

void AutographMaleFanInit();
void AutographMaleFanShutdown();
VLMaleFan_t* AutographMaleFanAddInstance(const VLMaleFan_Parm_t* pParm);
void AutographMaleFanDeleteInstance(VLMaleFan_t* pFan);
void AutographMaleFanInitAnim(VLMaleFan_t* pFan, const VLMaleFanAnimInitParms_t* pParms, f32 phase);
void AutographMaleFanStartAnim(VLMaleFan_t* pFan);
void AutographMaleFanStopAnim(VLMaleFan_t* pFan);
void AutographMaleFanProcessAnim(f32 frames);
void AutographMaleFanDraw();
u32 AutographMaleFanGetCount();

// The state a fan moves to from its current state on its cue, or 0 when it
// stays (the cue kept). Male fans need to be active to leave glad or mad.
u32 _AGFanNextState(u32 current, u8 bActive, u8 bCued, u8 bMale);
// One frame of a fan's transitions: acts on the cue and clears it when a
// row takes it.
void _AGFanTransitions(Character_t* pChar, u8 bActive, u8 bMale);
