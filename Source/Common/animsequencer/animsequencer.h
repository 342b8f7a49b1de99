// Sequence files (module id 0x1D): scripted scenes of several players,
// statics, locators and camera groups. Files are big-endian and relocated in
// place once (records to host order, offsets to addresses), refusing a file
// that points outside itself.
#pragma once
#include <cstddef>

#include "Source/Common/Curve/curve.h"
#include "platform/ptr32.h"
#include "platform/types.h"

enum : u32 {
  ANIMSEQ_ERROR_ACTIVE = 0x1D0001,
  ANIMSEQ_ERROR_INACTIVE = 0x1D0002,
  ANIMSEQ_ERROR_BADFILE = 0x1D0003,  // the file points outside itself (refused)
};

struct SeqAttachedData_t {
  f32 Time;
  u16 bAttached;
  u16 Pad;
};
struct SeqPlayer_t {
  u32 PlayerIFF;
  u32 StartFrame;
  u32 EndFrame;
  u16 MajorFileIndex;
  u16 MinorFileIndex;
  u16 StateIndex;
  u8 bHFlip;
  u8 bRightHand;
  u32 StaticModelIFF;
  f32 RotDir;
  f32 PosX;
  f32 PosY;
  f32 PosZ;
  u16 AttachFrames;
  u16 ModelID;
  Ptr32<SeqAttachedData_t> pAttachList;
};
static_assert(sizeof(SeqPlayer_t) == 48);
struct SeqKeyPlayer_t {
  SeqPlayer_t Player;
  f32 BaseRotDir;
  f32 BasePosX;
  f32 BasePosY;
  f32 BasePosZ;
};
static_assert(sizeof(SeqKeyPlayer_t) == 64);
struct SeqStatic_t {
  u32 IFF;
  u32 uiStartFrame;
  u32 uEndFrame;
  u16 MajorFileIndex;
  u16 MinorFileIndex;
  u16 uiStateIndex;
  u16 bRightHand;
  u32 uiStaticModelIFF;
  f32 RotY;
  f32 PosX;
  f32 PosY;
  f32 PosZ;
  u16 uiAttachFrames;
  u16 uiModelID;
  Ptr32<SeqAttachedData_t> pAttachList;
};
static_assert(sizeof(SeqStatic_t) == 48);
struct SeqLocator_t {
  u16 uIdxLocator;
  u16 uNumDatas;
  f32 fTransX;
  f32 fTransY;
  f32 fTransZ;
  Ptr32<s32> pBlindData;
};
static_assert(sizeof(SeqLocator_t) == 20);
struct SeqAICamera_t {
  u16 ShotType;
  u16 PitchType;
  u16 YawType;
  u16 ZoomType;
  u32 IFF;
  f32 Weight;
};
static_assert(sizeof(SeqAICamera_t) == 16);

// A camera: its pivot and fifteen curve lists (records of Source/Common/Curve).
struct SeqCamera_t {
  f32 PivotPtX, PivotPtY, PivotPtZ;
  SeqCurveList_t TransX, TransY, TransZ;
  SeqCurveList_t CenterPtX, CenterPtY, CenterPtZ;
  SeqCurveList_t UpRotX, UpRotY, UpRotZ;
  SeqCurveList_t GroupTransX, GroupTransY, GroupTransZ;
  SeqCurveList_t GroupRotX, GroupRotY, GroupRotZ;
};
static_assert(sizeof(SeqCamera_t) == 252);
static_assert(offsetof(SeqCamera_t, TransX) == 12 && offsetof(SeqCamera_t, GroupRotZ) == 12 + 14 * 16);
// The camera's curve lists in stored order, for walking all fifteen.
constexpr u32 SEQ_CAMERA_CURVES = 15;
inline constexpr SeqCurveList_t SeqCamera_t::*SeqCameraCurveLists[SEQ_CAMERA_CURVES] = {
    &SeqCamera_t::TransX,      &SeqCamera_t::TransY,      &SeqCamera_t::TransZ,      &SeqCamera_t::CenterPtX,
    &SeqCamera_t::CenterPtY,   &SeqCamera_t::CenterPtZ,   &SeqCamera_t::UpRotX,      &SeqCamera_t::UpRotY,
    &SeqCamera_t::UpRotZ,      &SeqCamera_t::GroupTransX, &SeqCamera_t::GroupTransY, &SeqCamera_t::GroupTransZ,
    &SeqCamera_t::GroupRotX,   &SeqCamera_t::GroupRotY,   &SeqCamera_t::GroupRotZ,
};
struct SeqCamSubGroup_t {
  u16 uSubGroupID;
  u16 uNumCameras;
  Ptr32<SeqCamera_t> pSeqCamera;
};
struct SeqCamGroup_t {
  u16 uGroupID;
  u16 uNumSubGroups;
  Ptr32<SeqCamSubGroup_t> pCamSubGroups;
};

struct SeqncrSequence_t {
  u16 SequenceIndex;
  u16 MotionIndex;
  u16 NumPlayers;
  u16 NumStatics;
  u32 Flags;
  u8 uNumLocators;
  u8 uNumCamGroups;
  u16 uNumAICameras;
  Ptr32<SeqCamGroup_t> pCamGroups;
  Ptr32<SeqAICamera_t> pAICameras;
  Ptr32<SeqKeyPlayer_t> pKeyPlayer;
  Ptr32<SeqPlayer_t> pPlayerList;
  Ptr32<SeqStatic_t> pStaticList;
  Ptr32<SeqLocator_t> pLocatorList;
};
static_assert(sizeof(SeqncrSequence_t) == 40);
struct SeqFileFormat_t {
  u32 VersionNum;
  u32 NumSequences;
  Ptr32<SeqncrSequence_t> pSequenceList[1];
};

u32 AnimSequencerInit(u32 TicksPerSecond);
u32 AnimSequencerShutdown();
u32 AnimSequencerGetTicksPerSecond();
// Relocates a sequence file of Size bytes in place, once: 0, or
// ANIMSEQ_ERROR_BADFILE when it points outside itself.
u32 AnimSeqncrRelocateSeqFile(SeqFileFormat_t* pSeqFile, u32 Size);
void* AnimSeqncrGetPlayerPtr(SeqncrSequence_t* pSequence, u32 PlyrIndex);
SeqStatic_t* AnimSeqncrGetStaticPtr(SeqncrSequence_t* pSequence, u32 StaticIndex);
SeqCamGroup_t* AnimSeqCamFindGroup(SeqncrSequence_t* pSequence, u32 uGroupID);
SeqCamSubGroup_t* AnimSeqCamFindSubGroup(SeqncrSequence_t* pSequence, u32 uGroupID, u32 uSubGroupID);
SeqCamera_t* AnimSeqCamFindCamera(SeqncrSequence_t* pSequence, u32 uGroupID, u32 uSubGroupID, u32 uIndex);
// Big files of the camera-block layout: hands the sequence's cameras, in
// order, the 252-byte camera records of the block at CamOff (CamSize bytes)
// and relocates their curves against the big file.
void AnimSeqncrAttachCameras(const SeqncrSequence_t* pSequence, u8* pBigFile, u32 Size, u32 CamOff, u32 CamSize);
