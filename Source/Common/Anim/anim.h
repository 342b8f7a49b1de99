// Character animation library ("ANIM.LIB", module id 0x14): animation files
// and big files with their slot table, opcode-stream sequences, channels,
// weight functions, the per-object state machine and the weight list.
//
// Files are loaded whole and relocated in place: their records are turned to
// host order once and their offsets into 32-bit addresses; opcode streams and
// frame data stay as stored (big-endian). Relocation checks every record
// against the file's size and refuses a file that points outside itself.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "platform/ptr32.h"
#include "platform/types.h"

struct ResFileT;

enum : u32 {
  ANIM_ERROR_ANIMACTIVE = 0x140001,
  ANIM_ERROR_ANIMINACTIVE = 0x140002,
  ANIM_ERROR_NORESSLOT = 0x140003,
  ANIM_ERROR_NOTLOADED = 0x140004,
  ANIM_ERROR_BADFILE = 0x140005,  // the file points outside itself (refused)
};

enum AnimFileSeqVersionT : u32 {
  ANIMFILE_SEQVERSION_1 = 0,
  ANIMFILE_SEQVERSION_2 = 1,
  ANIMFILE_SEQVERSION_2_CAMINSEQ = 2,
};

enum : u16 {
  ANIMFILE_FMT_COMPRESSED = 0x1,
  ANIMFILE_FMT_PERSTATE = 0x4,
  ANIMFILE_FMT_STATEGROUPS = 0x8,
  ANIMFILE_FMT_FROMBIGFILE = 0x100,
  ANIMFILE_FMT_FRAMECACHE = 0x200,
  ANIMFILE_FMT_FACIAL = 0x400,
  ANIMFILE_FMT_CHARMOTION = 0x800,
  ANIMFILE_FMT_RELOCATED = 0x1000,
  ANIMFILE_FMT_KEEPCACHE = 0x2000,
};

// ---- file records (host order after relocation) ---------------------------------
struct AnimEmotStAnim_t {
  u16 AnimNum;
  u16 uPad;
  Ptr32<u8> pAnimStateData;
};
struct AnimEmotStAnimList_t {
  u16 NumAnimsInState;
  u16 uGlobalFrameGroupIndex;
  AnimEmotStAnim_t Anims[1];
};
struct AnimFilePluginData_t {
  u16 PlugInNum;
  u16 DataSize;
};
enum : u16 {
  ANIMTRAN_PLUGIN_CUT = 0,
  ANIMTRAN_PLUGIN_BLEND = 1,
  ANIMTRAN_PLUGIN_CUTFRAMES = 2,
  ANIMTRAN_PLUGIN_BLENDFRAMES = 3,
};
struct AnimTranStdPlugin_t {
  AnimFilePluginData_t Header;
  u16 Type;
  u16 Frames;
  f32 Weight;
  u16 TransAnimFileID;
  u16 TransAnimIndex;
};
static_assert(sizeof(AnimTranStdPlugin_t) == 16);
// The standard animation plug-in: the header and four parameter bytes.
struct AnimFileStdAnimPlugin_t {
  AnimFilePluginData_t Header;
  u8 Parms[4];
};
static_assert(sizeof(AnimFileStdAnimPlugin_t) == 8);
struct AnimTransTransition_t {
  u16 ToFileState;
  u16 ToAnim;
  u16 FromAnim;
  u16 FromAnimFrameStart;
  u16 FromAnimFrameEnd;
  u16 Pad;
  Ptr32<AnimTranStdPlugin_t> pTransPlugInData;
};
static_assert(sizeof(AnimTransTransition_t) == 16);
struct AnimTranTransitionList_t {
  u32 NumTrans;
  AnimTransTransition_t Trans[1];
};
struct AnimEmotStateDef_t {
  u16 State;
  u16 FileNum;
  Ptr32<AnimEmotStAnimList_t> pStateAnimList;
  Ptr32<AnimFilePluginData_t> pStatePlugInData;
  Ptr32<AnimTranTransitionList_t> pTransList;
};
static_assert(sizeof(AnimEmotStateDef_t) == 16);
struct AnimStateList_t {
  u32 NumStates;
  AnimEmotStateDef_t States[1];
};
// An animation: its header and then the opcode stream (big-endian words).
// The frame count bounds the stream: words past it read as the end.
struct AnimSeqFrameList_t {
  u8 FrameTime;  // sixteenths of a tick per frame
  u8 uLSBNumFrames;
  u8 Flags;
  u8 uMSBNumFrames;
};
using AnimEmotAnimation_t = AnimSeqFrameList_t;
struct AnimEmotAnimationList_t {
  u32 NumAnims;
  Ptr32<AnimEmotAnimation_t> pAnims[1];
};
struct AnimFileCompressPerStateFrames_t {
  u32 uNumFrames;
  Ptr32<Ptr32<u8>> pGlobalFrameList;
  u32 pCompressInfo;
};
struct AnimFileFormat_t {
  u16 ModelNum;
  u16 FileNum;
  u16 NumFrames;
  u16 FileFormat;
  Ptr32<AnimStateList_t> pStateList;
  Ptr32<AnimEmotAnimationList_t> pAnimList;
  Ptr32<Ptr32<u8>> pGlobalFrameList;
  u32 pCompressInfo;  // kept as stored
  Ptr32<u32> pNumGlobalFramesList;
  Ptr32<AnimFileCompressPerStateFrames_t> pCompressPerStateList;
};
static_assert(sizeof(AnimFileFormat_t) == 32);

// Big files (containers of several animation files). Their records are read
// into host order by bounds-checked copies; the container itself is not
// changed, only the files inside it are relocated.
//
// Layout 0: the head, then NumFiles records of an AnimFileHeader_t followed by
// its animation file; the next record starts Size bytes after that file.
struct AnimBigFileFormat_t {
  u32 IFF;
  u32 HeaderOffset;
  u32 Version;
  u32 NumFiles;
};
static_assert(sizeof(AnimBigFileFormat_t) == 16);
struct AnimFileHeader_t {
  u32 ModelID;
  u32 Size;
};
static_assert(sizeof(AnimFileHeader_t) == 8);
// Layouts 1 and 2: the head, then NumFiles entries of two headers each, the
// character motion ("BFCM") and the facial motion ("BFFM"); Size 0 is absent.
struct AnimBigFileNewFormat_t {
  u32 IFF;
  u32 HeaderOffset;
  u32 Version;
  u32 NumFiles;
};
static_assert(sizeof(AnimBigFileNewFormat_t) == 16);
struct AnimFileNewHeader_t {
  u32 ModelID;
  u32 uIFF;
  u32 Size;
  u32 pAnimFile;  // offset from the big file's start
};
static_assert(sizeof(AnimFileNewHeader_t) == 16);
constexpr u32 ANIM_IFF_BFCM = 0x4246434D;  // "BFCM"
constexpr u32 ANIM_IFF_BFFM = 0x4246464D;  // "BFFM"

// ---- slots --------------------------------------------------------------------
enum : u8 { ANIMFILE_STATUS_UNUSED = 0, ANIMFILE_STATUS_LOADED = 1, ANIMFILE_STATUS_LOADING = 2 };
constexpr u16 ANIMFILE_OBJTYPE_BIGFILE = 0x8000;
constexpr u16 ANIMFILE_OBJTYPE_CHARMOTION = 0x4000;
constexpr u16 ANIMFILE_NONE16 = 0xFFFF;

struct AnimFileBufferInfo_t {
  u32 ResIndex;
  u32 Size;
  u32 FileID;
  void* pFile;
  u16 Flags;
  u8 BufStatus;  // read through the atomic accessors: a completion writes it
  u8 Locked;
  u16 ObjectType;
  u16 BigFileIndex;
  void* pFrameCache;
  u8 bInvalidateCache;
};

struct AnimFileDynBufferDef_t {
  u32 ByteSize;
  u16 Flags;  // bit 15: pBuffer is the caller's
  u16 Pad1;
  void* pBuffer;
};
struct AnimFileSetup_t {
  ResFileT* ResFile;
  u32 MemoryHeap;
  u16 NumResident;
  u16 NumDynamic;
  u16 NumVirtual;
  u16 Pad;
  s32 AsyncPriority;
  AnimFileDynBufferDef_t* pDynBuffers;
};

constexpr u32 ANIMFILE_MAX_STATEANIMS = 380;
struct AnimFileStateAnimId_t {
  u16 Slot;
  u16 AnimNum;
  u8* pStateData;
};
struct AnimFileStateAnimList_t {
  u16 NumAnims;
  u16 MaxAnims;
  AnimFileStateAnimId_t Anims[ANIMFILE_MAX_STATEANIMS];
};
constexpr u32 ANIMTRAN_MAX_LISTS = 8;
struct AnimTranTransListArrayInfo_t {
  u16 Slot;
  u16 FileNum;
  AnimTranTransitionList_t* pTransList;
};
struct AnimTranTransListArray_t {
  u16 NumLists;
  u16 MaxLists;
  u16 State;
  u16 Pad1;
  AnimTranTransListArrayInfo_t Lists[ANIMTRAN_MAX_LISTS];
};

struct AnimSeqncrSequence_t;
// The owner's step after the engine's relocation, given the file's size so it
// stays inside it; a non-zero answer refuses the file.
using AnimFileRelocateFuncT = u32 (*)(AnimFileFormat_t* pAnimFile, u32 Size);
using AnimFileBigFileFuncT = void (*)(u32 Slot, void* pBigFile, u32 Size, const void* pSequence);

// ---- module --------------------------------------------------------------------
u32 AnimInit(u32 eSeqVersion);
u32 AnimShutdown();
u32 AnimGetSeqVersion();
void AnimFileSetCustomRelocateFunc(AnimFileRelocateFuncT Func);
void AnimFileSetRelocateBigFileFunc(AnimFileBigFileFuncT Func);

// ---- slots ---------------------------------------------------------------------
u32 AnimFileStart(const AnimFileSetup_t* pFileSystem);
u32 AnimFileStop();
u32 AnimFileLoadResident(u32 ResIndex, void* pFrameCache);
u32 AnimFileLoadSeqResident(u32 ResIndex, void* pFrameCache, const void* pSequencer);
u32 AnimFileLoadSeqDynamicAsync(u32 DynSlot, u32 ResIndex, const void* pSeq);
u32 AnimFileCopySeqDynamic(u32 DynSlot, const void* pFile, u32 Size, const void* pSequence);
u32 AnimFileUnloadFile(u32 ResIndex);
u32 AnimFileUnloadSlotDynamic(u32 uDynSlot);
u32 AnimFileGetResidentLoadStatus(u32 ResIndex);
u32 AnimFileGetDynamicLoadStatus(u32 DynSlot);
u32 AnimFileGetVirtualLoadStatus(u32 VirtSlot);
AnimFileFormat_t* AnimFileGetPtrFromSlot(u32 Slot);
void* AnimFileGetFrameCacheFromSlot(u32 Slot);
u32 AnimFileGetSlotFromFileNum(u32 ObjType, u32 FileNum);
u32 AnimFileGetVirtualSlotFromFileNum(u32 uObjType, u32 uFileNum, u32 uDynSlot);
u32 AnimFileGetTransitionStateFromObjType(u32 uObjType);
// The slot record (tests and the game's diagnostics); null outside the table.
const AnimFileBufferInfo_t* AnimFileGetSlotInfo(u32 Slot);
u32 AnimFileGetNumSlots();

// ---- files ---------------------------------------------------------------------
// Relocates an animation file of Size bytes in place, once; 0 when done (or
// already), ANIM_ERROR_BADFILE when the file points outside itself.
u32 AnimFileRelocate(AnimFileFormat_t* pAnimFile, u32 Size);
// The default big-file processor (both layouts, by the recorded version).
void AnimFileRelocateBigFile(u32 Slot, void* pBigFile, u32 Size, const void* pSequence);
u32 AnimFileGetObjectType(const AnimFileFormat_t* pAnimFile);
u32 AnimFileGetFileNum(const AnimFileFormat_t* pAnimFile);
AnimEmotAnimation_t* AnimFileGetAnimation(const AnimFileFormat_t* pAnimFile, u32 AnimNum);
s32 AnimFileGetStateRef(const AnimFileFormat_t* pAnimFile, u32 State);
void AnimFileGetStateAnimList(u32 ObjType, u32 State, AnimFileStateAnimList_t* pStateAnimList);
void AnimFileGetTransList(u32 ObjType, u32 State, AnimTranTransListArray_t* pTranListArray);
void AnimFileGetStateAnimListByStateRef(const AnimFileFormat_t* pAnimFile, u32 Slot, s32 StateRef,
                                        AnimFileStateAnimList_t* pStateAnimList);
void AnimFileGetStateTransListByStateRef(const AnimFileFormat_t* pAnimFile, u32 Slot, s32 StateRef,
                                         AnimTranTransListArray_t* pTranListArray);
u8* AnimFileGetFramePerState(const AnimFileFormat_t* pAnimFile, u32 SeqFlags, u32 Slot, u32 FrameNum,
                             u32 uStateIndex);

// ---- opcodes and sequences -------------------------------------------------------
enum AnimSeqLibraryOpcodes : u16 {
  ANIMSEQ_LIBOPCODE_ENDANIM = 0x8000,
  ANIMSEQ_LIBOPCODE_LOOPANIM = 0x8001,
  ANIMSEQ_LIBOPCODE_LOOPSTART = 0x8002,
  ANIMSEQ_LIBOPCODE_LOOPTIMES = 0x8003,
  ANIMSEQ_LIBOPCODE_WAITRAND = 0x8004,
  ANIMSEQ_LIBOPCODE_SETMOVEBEFORE = 0x8005,
  ANIMSEQ_LIBOPCODE_SETMOVEAFTER = 0x8006,
};
constexpr u16 ANIMSEQ_NOFRAME = 0xFFFF;
constexpr u32 ANIMSEQ_MAX_LOOPS = 2;

struct AnimSeqLoopInfo_t {
  u16 LoopStart;
  u16 LoopCount;
  f32 StartAnimLife;
};
struct AnimSeqAnimInfo_t {
  const AnimSeqFrameList_t* pAnimation;
  f32 AnimTime;
  f32 AnimLife;
  f32 AnimTimeToNext;
  u16 AnimPrevFrame;
  u16 AnimNextFrame;
  f32 Tween;
  u16 AnimIndex;
  u16 FrameCount;
  u16 CurFrameCount;
  u8 Flags;
  u8 NumLoops;
  AnimSeqLoopInfo_t LoopInfo[ANIMSEQ_MAX_LOOPS];
};

// A handler of user opcodes (0xC000-0xFFFF) met in a frame list, called as
// (user info, opcode, state); returns 1 when it handled the opcode. The skip
// handler is called while a list is scanned without playing, with no user
// info and state 0.
using AnimUserOpcodeFuncT = u32 (*)(void* pUserInfo, u32 opcode, u32 state);
void AnimSetUserOpcodeCallbacks(AnimUserOpcodeFuncT pProcessFunction, AnimUserOpcodeFuncT pSkipFunction);
// Inside a handler: the next parameter of the current opcode.
u32 AnimSeqGetOpcodeParameter();

u32 AnimSeqStart(AnimSeqAnimInfo_t* pAnimInfo, const AnimSeqFrameList_t* pAnimation);
u32 AnimSeqGrow(AnimSeqAnimInfo_t* pAnimInfo, f32 Time);
f32 AnimSeqGetLife(const AnimSeqFrameList_t* pAnimation);
// Words of the animation's opcode stream.
inline u32 AnimSeqNumWords(const AnimSeqFrameList_t* a) { return u32(a->uLSBNumFrames) | (u32(a->uMSBNumFrames) << 8); }

// ---- weights ---------------------------------------------------------------------
enum : u32 {
  ANIMWGT_FUNC_CONSTANT = 0,
  ANIMWGT_FUNC_LINEAR = 1,
  ANIMWGT_FUNC_WAITTOSTOP = 2,
  ANIMWGT_FUNC_LINEARINOUT = 3,
};
struct AnimWgtInfo_t {
  f32 Weight;
  f32 DestWeight;
  u32 FunctionIndex;
  u8 Data[12];
};
struct AnimWgtLinear_t {
  f32 StartWeight;
  u32 TransFrames;
};
struct AnimWgtWait_t {
  f32 Ticks;
};
struct AnimWgtLinearInOut_t {
  f32 StartWeight;
  f32 FrameCount;
  u8 TransFramesOutside;
  s8 TransStatus;
  u16 TransFramesInside;
};
using AnimWgtFuncT = void (*)(AnimWgtInfo_t* pWeightInfo, f32 Ticks);

u32 AnimWgtInit(u32 MaxFunctions);
u32 AnimWgtShutdown();
void AnimWgtSet(AnimWgtInfo_t* pWeightInfo, f32 StartWeight, f32 DestWeight, u32 FunctionConst, const void* pData);
void AnimWgtSetLinear(AnimWgtInfo_t* pWeightInfo, f32 StartWeight, f32 DestWeight, u32 NumFrames);
void AnimWgtSetLinearInAndOut(AnimWgtInfo_t* pWeightInfo, f32 StartWeight, f32 DestWeight, u8 NumFramesOutside,
                              u16 NumFramesInside);
void AnimWgtClrTypeStruct(u32 FunctionConst, void* pData);
void AnimWgtProcess(AnimWgtInfo_t* pWeightInfo, f32 Ticks);

// ---- objects and channels ----------------------------------------------------------
struct AnimObjHdr_t {
  u16 ObjectType;
  u16 ObjectTypeIndex;
  u16 NumChannels;
  s32 ObjectRot;
};
enum AnimChannelTypeT : u8 {
  ANIM_CHANNELTYPE_UNUSED = 0,
  ANIM_CHANNELTYPE_MOTION = 1,
  ANIM_CHANNELTYPE_DELTA = 2,
  ANIM_CHANNELTYPE_IK = 3,
  ANIM_CHANNELTYPE_SPRITEFRAME = 4,
};
enum : u8 {
  ANIM_CHANNELSTATUS_INACTIVE = 0,
  ANIM_CHANNELSTATUS_ANIMDONE = 1,
  ANIM_CHANNELSTATUS_RUNNING = 2,
};
struct AnimChannel_t {
  AnimChannelTypeT ChannelType;
  u8 Status;
  s16 AnimNum;
  u16 AnimFileNum;
  u8 AnimSlotNum;
  u8 Flags;
  u16 State;
  u16 uAltState;
  s32 ObjStartDir;
  Orient3_t CurOrient;
  s32 LastRot;
  s32 RotScale;
  Vec2_t LastPos;
  f32 PosScale;
  AnimWgtInfo_t WeightInfo;
  f32 DelayTime;
  AnimSeqAnimInfo_t AnimSeqInfo;
};

void AnimInitHeader(AnimObjHdr_t* pAnimHeader, u16 ObjectType, u16 ObjectTypeIndex, u16 NumChannels);
void AnimChanInitChannels(const AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels);
s32 AnimChanStartAnim(const AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, u32 Slot, u32 AnimNum, f32 Weight,
                      u32 State, void* pUserInfo);
s32 AnimChanStartAnimPerState(const AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, u32 Slot, u32 AnimNum,
                              f32 Weight, u32 State, void* pUserInfo, u32 uAltState);
void AnimChanStopAnim(const AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, u32 Channel);
void AnimChanStopByStateIndex(const AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, u32 State);
u32 AnimChanGetNumActiveByState(const AnimObjHdr_t* pAnimHeader, const AnimChannel_t* pChannels, u32 State);
u32 AnimChanGetStateChannelByIndex(const AnimObjHdr_t* pAnimHeader, const AnimChannel_t* pChannels, u32 State,
                                   u32 Index);
void AnimChanSetDelayByState(const AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, u32 State, f32 Delay);
void AnimChanSetWeightFunction(AnimChannel_t* pChannel, f32 StartWeight, f32 DestWeight, u32 FunctionConst,
                               const void* pData);
u32 AnimChanStart(AnimChannel_t* pChannel, const AnimSeqFrameList_t* pAnimation, void* pUserInfo);
u32 AnimChanGrow(AnimChannel_t* pChannel, f32 Time, void* pUserInfo);
void AnimChanProcess(const AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, f32 Ticks, void* pUserInfo);

// ---- states ------------------------------------------------------------------------
enum : u16 {
  ANIMST_STATESTATUS_INACTIVE = 0,
  ANIMST_STATESTATUS_TRANSOUT = 1,
  ANIMST_STATESTATUS_PREVIOUS = 2,
  ANIMST_STATESTATUS_CURRENT = 3,
};
enum AnimStUserCallbackTypes : u32 {
  ANIMST_CALLBACKTYPE_START = 0,
  ANIMST_CALLBACKTYPE_ENDOFANIM = 1,
  ANIMST_CALLBACKTYPE_RECURRING = 2,
  ANIMST_CALLBACKTYPE_ENDOFSTATE = 3,
  ANIMST_CALLBACKTYPE_DEACTIVATE = 4,
};
constexpr u32 ANIMST_MAX_STATES = 4;
constexpr u16 ANIMST_PLACEHOLDER = 0xFFFF;
struct AnimStStatus_t {
  u16 State;
  u16 Status;
  u16 Flags;
  u16 uSavedStateIndex;
  f32 DelayTime;
  u8 UserMemory[64];
  AnimWgtInfo_t WeightInfo;
};
struct AnimStInfo_t {
  u16 NumCurrentStates;
  AnimStStatus_t States[ANIMST_MAX_STATES];
};
using AnimStSelectFuncT = u32 (*)(AnimFileStateAnimList_t* pCandidates, u32 State, AnimObjHdr_t* pAnimHeader,
                                  AnimChannel_t* pChannels, void* pUserInfo, u32 CallbackType);
struct AnimStObjectTypeStateDef_t {
  u16 NumStates;
  const AnimStSelectFuncT* pSelectAnimFuncs;
};

u32 AnimStInit(u32 NumObjectTypes);
u32 AnimStShutdown();
void AnimStSetUpObjectType(u32 ObjectIndex, const AnimStObjectTypeStateDef_t* pObjectTypeInfo);
void AnimStInitStructure(AnimStInfo_t* pStateInfo);
void AnimStStartState(AnimStInfo_t* pStateInfo, AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, u32 State,
                      f32 StartWeight, void* pUserInfo);
void AnimStProcess(AnimStInfo_t* pStateInfo, AnimObjHdr_t* pAnimHeader, AnimChannel_t* pChannels, void* pUserInfo,
                   f32 Ticks);
AnimStStatus_t* AnimStGetStateStatus(AnimStInfo_t* pStateInfo, u32 State);
u32 AnimStGetCurrentState(const AnimStInfo_t* pStateInfo);
void AnimStSetStateDelay(AnimStInfo_t* pStateInfo, u32 State, f32 Delay);

// ---- weight list -------------------------------------------------------------------
constexpr u32 ANIMMOT_MAX_FRAMES = 24;
struct AnimMotWeightFrame_t {
  f32 Weight;
  f32 BlendPct;
  u8 AnimFlags;
  u8 AnimChannel;
  Orient3_t PlyrRot;
  Vec2_t PlyrPos;
  u16 AnimFile;
  u16 AnimFrame;
  u32 pCmpTbl;
  u8* pFrame;
};
struct AnimMotFrameList_t {
  u16 NumFrames;
  u16 MaxFrames;
  AnimMotWeightFrame_t Frames[ANIMMOT_MAX_FRAMES];
};
AnimMotFrameList_t* AnimMotCreateWeightList(const AnimObjHdr_t* pAnimHeader, const AnimChannel_t* pChannels,
                                            const AnimStInfo_t* pStateInfo);
