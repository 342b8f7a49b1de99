// Event modules: module banks (header, definitions and fixup tables
// big-endian; templates, tables and sample tables in host order), instances
// of definitions driven by audio-core classes, the portable graph program run
// at each variable-timer tick, the 40 module kinds with the sample players,
// the stream-player pool and the compatibility layer.
#pragma once
#include "Source/Common/sndlib/sndlib.h"

// ---- bank format ------------------------------------------------------------------------------
namespace AemsDef {
inline constexpr u32 kHeaderSize = 88;
inline constexpr u32 kDefFixed = 60;
inline constexpr s32 kNumKinds = 40;
// Program steps: {op u8, kind u8, pad u16, a u32, b u32}, big-endian.
enum Op : u8 { kEnd = 0, kCall = 1, kStore = 2, kCopy = 3 };
inline constexpr u32 kStepSize = 12;
// The node header every instance starts with.
inline constexpr u32 kInstanceHeader = 24;
// Input-state sizes.
inline constexpr u32 kDestructorState = 20, kGlobalState = 28, kDataState = 20, kFunctionState = 28;

// Sample entry (12 bytes, host order).
struct SAMPLEENTRY {
  u8 type;      // 0 bank sample, 1 one-shot stream, 2 looping stream
  u8 priority;  // streams
  u8 pad[2];
  s32 offset;   // bank: the patch; streams: start offset
  s32 loop;     // streams: loop offset
};
static_assert(sizeof(SAMPLEENTRY) == 12);

struct PLAYERCONTROL {
  u8 kind;
  u8 pad[3];
  s32 applied;
  s32 input;
};
// Player state (host order): the fixed part, then k controls, then the two
// outputs when the flag is set.
struct PLAYERSTATE {
  Ptr32<u8> bank;
  Ptr32<u8> samples;  // {count u32, entries}
  s32 handle;
  s8 state, previous;
  u8 controls, outputs;
  s8 type;
  u8 pad[3];
  s32 select;
  s32 stateinput;
  PLAYERCONTROL control[1];  // k of them
};
inline constexpr u32 kPlayerFixed = 28;
inline u32 PlayerSize(u32 controls, bool outputs) { return kPlayerFixed + 12 * controls + (outputs ? 8 : 0); }
inline s32* PlayerOutputs(PLAYERSTATE* p) {
  return reinterpret_cast<s32*>(reinterpret_cast<u8*>(p) + kPlayerFixed + 12 * p->controls);
}

// Destroy block.
struct DESTROYSTATE {
  Ptr32<u8> definition;
  Ptr32<u8> instance;
  Ptr32<Vorm::Class> object;
  s32 trigger;
};
}  // namespace AemsDef

// The keep callback: where the resident part (and kept sample-bank headers)
// is to live; the same block, another one, or null.
using SNDAEMSKEEPFN = void* (*)(void* block, u32 keep, u32 codesize);

// Checks a whole stored bank of size bytes before anything is written: 0 or -8.
s32 SNDAEMSI_validate(const void* bank, u32 size);
// Loads a bank (its whole stored image, size bytes, in the low map); its
// handle (1 upwards) or a negative error.
s32 SNDAEMS_addmodulebank(void* bank, u32 size, const char* streamfile, s32 streamuser, SNDAEMSKEEPFN keep);
s32 SNDAEMS_removemodulebank(s32 handle);
void SNDAEMSI_restore();
void SNDAEMSI_timerupdate(void* arg);
s32 SNDAEMSI_updatedestroy(u8* state);

// The module kinds in table order; each takes its state and returns its output.
using SNDAEMSFN = s32 (*)(u8* state);
extern const SNDAEMSFN sndaemsfuncs[AemsDef::kNumKinds];
// Bytes a state of the kind needs at state (count fields read from it), or 0
// when its fields are impossible; avail bounds what may be read.
u32 SNDAEMSI_statesize(s32 kind, const u8* state, u32 avail);

// Player type tables (entry 0 bank samples; 1 and 2 streams once started).
using SNDAEMSPLAYFN = s32 (*)(AemsDef::PLAYERSTATE* player, const AemsDef::SAMPLEENTRY* entry);
using SNDAEMSPLAYERFN = s32 (*)(AemsDef::PLAYERSTATE* player);
extern SNDAEMSPLAYFN SNDAEMSplayerplayfn[4];
extern SNDAEMSPLAYERFN SNDAEMSplayerstopfn[4];
extern SNDAEMSPLAYERFN SNDAEMSplayerpausefn[4];
extern SNDAEMSPLAYERFN SNDAEMSplayerunpausefn[4];
extern SNDAEMSPLAYERFN SNDAEMSplayerupdatefn[4];
// Resets a player to no active sound (type -1, outputs 0).
void SNDAEMSI_playerreset(AemsDef::PLAYERSTATE* player);
// A player's stream file name and user value (from its module bank).
const char* SNDAEMSI_bankstreamname(const u8* bank);
s32 SNDAEMSI_bankstreamuser(const u8* bank);

// ---- stream players -----------------------------------------------------------------------
s32 SNDAEMS_streaminit(void* memory, s32 bytes, s32 count);
s32 SNDAEMS_streamrestore();
void SNDAEMSI_streamsystemtask();
s32 SNDAEMSI_streamgethandle(s32 priority);
// Tests: the slot a handle names (-1 when stale), its stream and state.
s32 SNDAEMSI_streamslot(s32 handle);
s32 SNDAEMSI_streamofslot(s32 slot);

// State shared by the module system.
struct SndAemsState {
  u8* active;  // newest instance's node
  u8* banks;   // newest bank
  s8 missed;
  s32 busy;    // the stream task walks the slots
  Snd::VariableTimerClient timer;
  bool timerlinked;
};
extern SndAemsState sndaems;

// 0 when an audio-core system descriptor of size bytes is sound (counts,
// entries and zero-terminated names inside), else -8.
s32 SNDAEMSI_validatesystem(const void* descriptor, u32 size);
s32 SNDAEMSI_validatecompat(const void* descriptor, u32 size);

// ---- compatibility layer ------------------------------------------------------------------------
namespace Snd::Aems {
// The descriptor (size bytes, in the low map) is checked first: -8 when its
// entries or names leave it.
s32 AddAems1CompatibilitySystem(void* descriptor, u32 size);
s32 RemoveAems1CompatibilitySystem();
}  // namespace Snd::Aems

// ---- MIDI sequence player ----------------------------------------------------------------------
s32 SNDmidiinit();
s32 SNDmidirestore();
s32 SNDmidistopall();
s32 SNDseqstop(s32 handle);
s32 SNDrelease(s32 handle);
// Test-only start (no sequence format exists): plays events from data.
s32 SNDMIDII_teststart(const u8* events, s32 bank, s32 drumbank, u16 tempo, s32 volume);
// A sequence record's state byte (0 free, 2 stopped, 3 playing) and its ticks done.
s32 SNDMIDII_state(s32 index);
u32 SNDMIDII_ticksdone(s32 index);
// Sound handles held by the note slots (-1 none).
s32 SNDMIDII_slothandle(s32 slot);
void SNDI_midiserver();
