// The animation sequence player: sequences (a sequencer file with its
// per-actor motions as the next resource) loaded into a few buffers, played
// on a list of objects and asked which object plays which part.
#pragma once
#include <atomic>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/animsequencer/animsequencer.h"
#include "Source/Common/object/object.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;

enum : u32 { ANMS_BUF_EMPTY = 0, ANMS_BUF_LOADING = 1, ANMS_BUF_LOADED = 2 };
enum : u32 { ANMS_IDLE = 0, ANMS_LOADING = 1, ANMS_PLAYING = 2 };
constexpr u32 ANMS_NO_SEQ = 0xFFFFFFFFu;
constexpr u32 ANMS_FUNC_BEGIN = 0, ANMS_FUNC_END = 1, ANMS_FUNC_PROCESS = 2;
constexpr u16 ANMS_INIT_SEQ_BUFFER = 2;
constexpr f32 ANMS_TICKS_PER_SECOND = 60.0f;

struct AnmsSeqInfo_t {
  std::atomic<u32> Status;  // written by the disc thread's completion
  u8* pBuffer;
  std::atomic<u32> SeqId;  // cleared by the completion when it refuses the file
  u32 Size;
};

struct AnmsPlayInfo_t {
  u32 Timer;
  u16 SeqId;
  u16 Buffer;
  u32 State;
  f32 Time;
  f32 Speed;
  ObjListHdr_t* pObjList;
  Car_t* pCar;
  Vec3_t Pos;
};

// The pit team's play record (the pit stop drives it).
extern AnmsPlayInfo_t PAAnms;
extern u16 _Anms_uActiveSeqBuffer;

void AnmsInit(u32 n, const u32* pSizes);
void AnmsShutdown();
void AnmsCacheAnimFile(u32 seqId);
u32 AnmsLoadAnimFile(AnmsPlayInfo_t* p);
void AnmsLoadInitSeq();
void AnmsUnloadAnimFile(AnmsPlayInfo_t* p);
void AnmsPlayScript(AnmsPlayInfo_t* p);
void AnmsProcess(AnmsPlayInfo_t* p, u32 ticks);
void AnmsShutdownScript(AnmsPlayInfo_t* p);
void AnmsStopScript(AnmsPlayInfo_t* p);
u8 AnmsIsCurSeqLoaded(const AnmsPlayInfo_t* p);
u8 AnmsIsLoading(const AnmsPlayInfo_t* p);
// Waits for the record's load until `seconds` after `start` (OSGetTime
// ticks); false when it has not landed. The disc's own wait (ResSync(0)) is
// not bounded, so the load is polled. Under the virtual clock the disc's
// work is done while time stands still: only a disc that serves nothing
// lets time run out.
bool AnmsWaitLoad(const AnmsPlayInfo_t* p, s64 start, s64 seconds);
s32 AnmsGetPlayerIndex(const AnmsPlayInfo_t* p, u32 tag);
s32 AnmsGetStaticIndex(const AnmsPlayInfo_t* p, u32 tag);
SeqCamera_t* AnmsGetSeqCamera(u32 seqId, u32 buffer, u32 camera);
u32 AnmsScriptStateSel(AnimFileStateAnimList_t* pCandidates, u32 State, AnimObjHdr_t* pAnimHeader,
                       AnimChannel_t* pChannels, void* pUserInfo, u32 CallbackType);
SeqncrSequence_t* AnimSeqGetSequencePtr(u32 n, SeqFileFormat_t* pFile);
// The buffer record (tests and diagnostics); null outside the table.
const AnmsSeqInfo_t* AnmsGetSeqInfo(u32 buffer);
// The sequencer file a buffer holds, once loaded; null otherwise.
SeqFileFormat_t* AnmsGetSeqFile(u32 buffer);
