// Engine sound module: the game's one way into the sound library. Starts and
// stops the library, keeps the loaded sample banks, event-module banks and
// streams, loads banks from resource files (at once or in the background)
// and takes the library lock around library calls unless the game does.
// With SndInit(nullptr) sound is off and every call returns its idle value.
#pragma once
#include "Source/Common/sndlib/sndlib.h"
#include "Source/Common/sndlib/sndstrm.h"
#include "Source/Common/stream/stream.h"
#include "platform/types.h"

struct ResFileT;

inline constexpr u32 kSndErrAlreadyActive = 0x1C0001;
inline constexpr u32 kSndErrNotActive = 0x1C0002;
inline constexpr u32 kSndMaxAemsFileDescs = 4;
// Background reads that come back without the bank tag are read again this
// many times, then the bank fails.
inline constexpr u32 kSndBankReadTries = 4;

enum SndChannels_t : s32 {
  SND_CHANNELS_INVALID = 0,
  SND_CHANNELS_MONO = 1,
  SND_CHANNELS_STEREO = 2,
  SND_CHANNELS_SURROUND = 3,
};

struct SndHeapInfo_t {
  u32 HeapID;
  u32 StartAddr;
  u32 EndAddr;
};

struct SndBankInfo_t;
using SndBankCallbackT = void (*)(SndBankInfo_t* bank);
using SndPathServiceFunc = void (*)(s32, s32);
using SndProfFunc = void (*)(const char*);

enum : u32 {
  SND_BANK_FLAG_UNLOAD_RES = 0x1,  // the facade loaded the resource
  SND_BANK_FLAG_USER_BUFFER = 0x2, // the buffer is the caller's
};
enum : u32 { SND_BANK_IDLE = 0, SND_BANK_READING = 1, SND_BANK_READ = 2, SND_BANK_TRANSFERRING = 3 };

struct SndBankInfo_t {
  u32 Flags;
  ResFileT* ResFile;
  u32 ResIndex;
  void* pData;
  u32 HeapID;
  s32 BankHandle;  // -1 while loading and when a background load failed
  SndBankCallbackT UserCallback;
  u8 Loaded;
  u32 State;
  u32 Tries;  // background reads made
};

struct SndAemsBankInfo_t {
  s32 bankHandle;
  s32 iResSize;
  void* pData;
  u32 HeapID;
  StreamFile_t StreamFile;  // where the bank's streamed data lies
};

struct SndSeqInfo_t {
  ResFileT* ResFile;
  u32 ResIndex;
  s32 SeqHandle;
  void* pSeq;
  u8 Loaded;
};

struct SndStreamInfo_t {
  s32 StreamHandle;
  void* pBuffer;
};

struct SndInitParms_t {
  u32 uSNDVersion;
  u32 uHeapSize;
  u32 uSndRamBase;
  u32 uSndRamSize;
  u16 uMaxBanks;
  u16 uMaxAemsBanks;
  u16 uMaxSeqs;
  u16 uMaxStreams;
  u16 uMainVoices;
  u16 uPS2MainSampleRate;
  u16 uPS2IOPSampleRate;
  u16 uPS2IOPVoices;
  SndHeapInfo_t* pHeapInfo;
  SndPathServiceFunc pPathServiceFunc;
  SndProfFunc pProfEnterFunc;
  SndProfFunc pProfLeaveFunc;
  u32 KivAllocatorHeapId;
  u8 bManualLock;
  u8 bEnableAEMSAsserts;
  u8 bEnableStreamAsserts;
};

namespace Kiv::Allocator {
// The audio core's memory: engine heap m_HeapId.
class QuillonIAllocator13Impl : public IAllocator {
 public:
  QuillonIAllocator13Impl(u32 heapId, void (*label)(u8)) : m_HeapId(heapId), m_MemLabelFunc(label) {}
  void* Alloc(u32 size, TagValuePair& tags) override;
  void Free(void* block, u32 size) override;
  void AddRef() override {}
  void Release() override {}
  u32 m_HeapId;
  void (*m_MemLabelFunc)(u8);
};
}  // namespace Kiv::Allocator

// ---- start and stop
s32 SndInitParms(SndInitParms_t* parms);
s32 SndInit(SndInitParms_t* parms);
s32 SndShutdown();
void SndUnloadAll();
u8 SndEnabled();
u8 SndIsActive();
void SndService();
// The game's start-up values (race audio's): version, heap, aux RAM, counts.
void SndDefaultParms(SndInitParms_t* parms, SndHeapInfo_t* regions);
// The channel mode the next SndInitParms applies (surround needs a sound mode
// other than mono); stereo until set. Invalid values are ignored.
void SndSetChannelMode(SndChannels_t mode);
SndChannels_t SndGetChannelMode();

// ---- banks
SndBankInfo_t* SndLoadBank(ResFileT* file, u32 resIndex, u32 heapId);
void SndALoadBank(ResFileT* file, SndBankInfo_t** out, u32 resIndex, u32 heapId, SndBankCallbackT callback);
void SndALoadBankToBuffer(ResFileT* file, SndBankInfo_t** out, u32 resIndex, u32 heapId, void* buffer, u32 bufSize,
                          SndBankCallbackT callback);
void SndUnloadBank(SndBankInfo_t* bank);
u8 SndIsBankLoaded(SndBankInfo_t* bank);
u32 SndGetBankResidentSize(SndBankInfo_t* bank);
s32 SndRelocateBank(SndBankInfo_t* bank, void* buffer, u32 bufSize);
s32 SndPlayPatch(SndBankInfo_t* bank, s32 patch, SNDPLAYOPTS* opts);
void SndFillPatchOpts(SNDPLAYOPTS* opts);
void SndStopPatch(s32 handle);
void SndReleasePatch(s32 handle);
s32 SndPatchOver(s32 handle);
void SndSetPatchPitchMult(s32 handle, int mult);
void SndUnloadSeq(SndSeqInfo_t* seq);

// ---- streams
SndStreamInfo_t* SndCreateStream(u32 bufferSize, s32 maxReqs, s32 maxChunks, u32 heapId);
s32 SndStreamQueueFile(SndStreamInfo_t* stream, StreamFile_t* file, s32 holdTime, s32 offset);
void SndDestroyStream(SndStreamInfo_t* stream);
void SndPurgeStream(SndStreamInfo_t* stream);
void SndStreamAutoVol(SndStreamInfo_t* stream, s32 time, s32 vol);
void SndStreamSetPitchMult(SndStreamInfo_t* stream, int mult);
void SndStreamSetVol(SndStreamInfo_t* stream, s32 vol);
void SndStreamGetStatus(SndStreamInfo_t* stream, SNDSTREAMSTATUS* status);
s32 SndStreamGetVol(SndStreamInfo_t* stream);
void SndSetMasterVol(u8 vol);

// ---- lock
void SndAcquireLock();
void SndReleaseLock();

// ---- event modules
s32 SndAemsLoadSystem(ResFileT* file, u32 resIndex, u32 heapId);
s32 SndAemsUnloadSystem();
// Allocates and starts the event-module streams (a failure is logged).
void SndAemsCreateStreams(u32 bufferBytes, u32 numStreams);
// Stops the event-module streams and frees their buffer.
void SndAemsDestroyStreams();
SndAemsBankInfo_t* SndAemsLoadBank(ResFileT* file, u32 resIndex, u32 heapId);
// Streamed data from (streamFile, streamIndex) unless that is null or -1.
// Null when off, without a list, on a failed load and when all four stream
// descriptors are taken.
SndAemsBankInfo_t* SndAemsLoadBankWithStream(ResFileT* file, u32 resIndex, ResFileT* streamFile, s32 streamIndex,
                                             u32 heapId);
s32 SndAemsUnloadBank(SndAemsBankInfo_t* bank);
// "AEMSnn" for the first free slot n; null when all are taken.
const char* SndAemsAllocFileDesc(StreamFile_t* file);
// The descriptor named "AEMSnn", or null for any other text or an empty slot.
StreamFile_t* SndAemsDerefrenceFileDesc(const char* name);
