// Motion objects: skinned characters and props bound to a skeleton, their
// joint buffer, the decoded and blended frame, which swap geometry is drawn,
// and the per-character animation state machine.
#pragma once
#include "Source/Common/Anim/anim.h"
#include "Source/Common/char/char.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/types.h"

constexpr u32 LLMOT_MAX_JOINTS = 64;
constexpr u32 LLMOT_JOINTBUF_BYTES = LLMOT_MAX_JOINTS * 3 * 2;  // 384
constexpr u32 LLMOT_MAX_NODES = 12;
constexpr u8 LLMOT_NODE_OFF = 255;
constexpr u32 LLMOT_CLUSTERS_VICTORYLANE = 8275;
constexpr u32 LLMOT_CLUSTERS_RACE = 2160;
constexpr u32 LLMOTOBJ_FLAG_CREATED = 0x1;
constexpr u32 LLMOTOBJ_FLAG_ALPHATEST = 0x2;

struct CharFrame_t {
  u16 SrcType;  // 256
  u16 DstType;  // 514
  u16 NumJoints;
  s16 iBallWrist;
  Vec3_t RootTrans;
  Vec3_t BallTrans;
  s32 RootRot;  // 24-bit angle
  Orient3_t BallRot;
  s16* Src;     // the joint buffer
  Mat_t* Dst;   // the joint matrices
};

struct LLMotGeomState_t {
  u8 State[LLMOT_MAX_NODES];
};
static_assert(sizeof(LLMotGeomState_t) == 12);

struct LLMotObjShadow_t {
  TMModel_T* pModel;
  LLMotGeomState_t NodeStates;
  TMClusterObj_t ClusterObj;
  Mat_t* pMatrices;  // one per shadow
  u8 NumShadows;
  f32 Height;
};

struct LLMotObjDef_t {
  Vec3_t Pos;
  u32 Flags;
  f32 Scale;
  CharFrame_t Frame;
  CharSkel_t* pSkel;
  Mat_t LocalMat;
  Mat_t* pJointMats;
  TMClusterObj_t ClusterObj;
  TMModel_T* pModel;
  LLMotGeomState_t NodeStates;
  TMMaterialList_t* pMatList;
  LLMotObjShadow_t* pShadow;
};

struct LLMotObjParm_t {
  u32 Flags;
  f32 Scale;
  CharSkel_t* pSkel;
  TMModel_T* pModel;
  TMMaterialList_t* pMatList;
  u8 bShadow;
};

// The animation state of a motion object.
struct Character_t {
  AnimObjHdr_t AnimHdr;
  AnimChannel_t Channels[2];
  AnimStInfo_t StInfo;
  s32 Keys[4];
  u32 Args[3][4];
  u32 EventBits;
};

// Object-flag bits the shadow pass reads.
constexpr u32 MOTOBJ_FLAG_DRAWN1 = 0x02;
constexpr u32 MOTOBJ_FLAG_DRAWN3 = 0x08;
constexpr u32 MOTOBJ_FLAG_NOSHADOW = 0x20;

struct MotObj_t {
  ObjHdr_t Hdr;
  LLMotObjDef_t Def;
  Character_t Char;
  s32 iSeqPlayer;
  u32 uObjFlags;
};

// ---- low level ---------------------------------------------------------------------
void LLMotObjInit();
void LLMotObjShutdown();
void LLMotObjPitPlatformDepPostInit();
void LLMotObjPitPlatformDepShutdown();
void LLMotObjVLPlatformDepPostInit();
void LLMotObjVLPlatformDepShutdown();
void LLMotObjAdd(LLMotObjDef_t* pDef, const LLMotObjParm_t* pParm);
void LLMotObjDel(LLMotObjDef_t* pDef);
void LLMotObjDraw(LLMotObjDef_t* pDef);
void LLMotObjDraw_OptionallySetLights(LLMotObjDef_t* pDef, u8 bSetLights);
void LLMotObjSetNodeState(LLMotGeomState_t* pStates, u32 node, u8 value);
u8 LLMotObjGetNodeState(const LLMotGeomState_t* pStates, u32 node);
void LLMotObjResetState(LLMotGeomState_t* pStates);
// Writes at most capacity geometry references; the number written.
u32 LLMotGeomBuildPartList(u16* pList, u32 capacity, TMModel_T* pModel, const LLMotGeomState_t* pStates);
void LLMotObjSetupSkelRoot(const CharFrame_t* pFrame, const CharSkel_t* pSkel, f32 scale);
void LLMotAnimCompositeFrame(LLMotObjDef_t* pDef, const AnimMotFrameList_t* pList);
// One weighted frame into a frame and its joint buffer (the decoder the
// compositor uses); the joint count decoded.
u32 _LLMotAnimUnpackMotionFrame(CharFrame_t* pFrame, const AnimMotWeightFrame_t* pWeighted);
// Channels of a bit table into a joint buffer of cap channels, in order.
void _LLMotAnimBitUnpackFrame(s16* pDst, u32 cap, const u8* pData, const struct AnimCmpInfo_t* pInfo);

// ---- character animation ---------------------------------------------------------------
void CharAnimInitVars(Character_t* pChar, u16 objTypeIndex);
AnimMotFrameList_t* CharAnimProcess(Character_t* pChar, f32 dt);
void CharAnimStartState(Character_t* pChar, u32 state);
void CharAnimInitStateSel(AnimStSelectFuncT* pFuncs, u32 n);
s32 CharAnimChooseAnim(const AnimFileStateAnimList_t* pList, const s32* pKeys);
u32 _CharAnimStdStateSel(AnimFileStateAnimList_t* pCandidates, u32 State, AnimObjHdr_t* pAnimHeader,
                         AnimChannel_t* pChannels, void* pUserInfo, u32 CallbackType);
// Starts the candidate the character's keys choose on a channel, if any.
void _CharAnimStdStart(AnimFileStateAnimList_t* pCandidates, u32 State, AnimObjHdr_t* pAnimHeader,
                       AnimChannel_t* pChannels, Character_t* pChar);
