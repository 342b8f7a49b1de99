// Character skeletons, model-skeleton remapping and skin-cluster matrices.
// Skeleton files are big-endian and relocated in place once (records to host
// order, offsets to addresses); a file with more than 64 joints or with a
// node outside itself is refused.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "platform/ptr32.h"
#include "platform/types.h"

constexpr u32 CHAR_MAX_JOINTS = 64;
constexpr u16 CHAR_SKEL_RELOCATED = 0x8000;
constexpr u32 CHAR_ERROR_BADFILE = 0x1E0003;

struct CharJointHierarchy_t {
  u8 NumChildJoints;
  u8 Level;
  u8 JointIndex;
  u8 Pad;
  Ptr32<CharJointHierarchy_t> pParent;
  Ptr32<CharJointHierarchy_t> pChildren[1];  // at least one slot
};
struct CharJoint_t {
  Ptr32<CharJointHierarchy_t> pJointHierarchy;
  char JointName[16];
};
static_assert(sizeof(CharJoint_t) == 20);
struct CharSkel_t {
  u32 FileID;
  u16 Flags;
  u16 NumJoints;
  Ptr32<CharJointHierarchy_t> pJointHierarchy;
  Ptr32<CharJoint_t> pJointList;
  CharBone_t Bones[CHAR_MAX_JOINTS];
  CharRefAngle_t RefAngles[CHAR_MAX_JOINTS];
};
static_assert(sizeof(CharSkel_t) == 1424);

using CharVisitFuncT = void (*)(CharJointHierarchy_t* pNode, void* pUserData);

// Relocates a skeleton file of Size bytes in place, once: 0, or
// CHAR_ERROR_BADFILE (the file is refused and must not be used).
u32 CharRelocateSkeleton(CharSkel_t* pSkeleton, u32 Size);
// Walks the hierarchy from a node; the level at which the walk ended. The walk
// visits at most 4 x 64 nodes and nests at most 64 deep, so a damaged
// hierarchy cannot make it endless.
s32 CharTraverseSkeleton(CharJointHierarchy_t* pJointHierarchy, CharVisitFuncT pVisitFunc, void* pUserData);
s32 CharSkelGetJointByName(const CharSkel_t* pSkel, const char* pJointName);

// Model skeletons. The table holds one entry per model bone (NumBones).
s16* TMSkelBuildRemapTable(const TMSkeleton_t* pFromSkel, const CharSkel_t* pToSkel);
void TMSkelFreeRemapTable(s16* pRemapTable);
void TMSkelRemapNodes(TMSkeleton_t* pSkeleton, const s16* pRemapTable);
// nRemap: entries of the table; nodes at or past it become 255.
void TMClusterDefRemap(TMClusterList_t* pClusterList, const s16* pRemapTable, u32 nRemap);
void TMModelRemapClusters(TMModel_T* pModel, const CharSkel_t* pSkeleton);

// Cluster matrices.
using TMMtx34_t = f32[3][4];
enum TMClusterObjBuf_e : u32 {
  TMCLUSTEROBJ_SINGLEBUFFERED = 1,
  TMCLUSTEROBJ_DOUBLEBUFFERED = 2,
};
struct TMClusterObj_t {
  TMMtx34_t* pMatrices;
  void* pScratchBuf;
  s32 nMatrices;
};
u32 TMClusterObjInit(u32 nClusterMatrices, u32 eBuffering);
void TMClusterObjShutdown();
void TMClusterObjResetMatrices();
void TMClusterObjInitObj(TMClusterObj_t* pClusterObj);
// Gives the object nMatrices rounded up to even from the current buffer; an
// allocation past the buffer gives none (no matrices, count 0).
void TMClusterObjAllocMatrices(TMClusterObj_t* pClusterObj, u32 nMatrices);
// pMotion: one angle triple per skeleton node, or null for the reference pose.
// Computes at most the object's own matrices; a node outside the skeleton adds
// no motion of its own (its cluster follows its parent), a parent that is not
// an earlier cluster is taken as cluster 0.
void TMClusterObjSynthesizeMatrices(TMClusterObj_t* pClusterObj, const TMSkeleton_t* pSkeleton,
                                    const TMClusterList_t* pClusterList, const CharRefAngle_t* pMotion);
