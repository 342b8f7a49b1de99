// Saved inputs: recording every queued input with its movie time, the
// moments movie files linked and screen-grab marks through the host, and
// playing such a log back so that an interface run repeats exactly.
//
// A log is a run of records: the movie time (u32, machine order), then a
// tag byte whose low two bits give the kind: 0 or 1 an input (the input
// word stored least significant byte first, so the tag is its first byte;
// 8 bytes), 2 a linked file (tag 6, the name and its NUL), 3 a screen grab
// (tag 3 alone).
#pragma once
#include "ui/runtime/KivString.h"
#include "ui/runtime/ivox.h"

struct IvoxSavedInputRecord {
  u32 nTick;
  u8 aData[4];  // the input word, or the tag and what follows it
};

// Playback: log start (non-null while playback runs), read position, log
// size, one unused word, and the playback tick (one per update).
struct IvoxSavedInputPlayback {
  const u8* pStart;
  const u8* pRead;
  s32 nSize;
  u32 nUnused;
  u32 nTick;
};
extern IvoxSavedInputPlayback gSIPlayback;
extern s32 gbSavedInputsEnabled;

struct IvoxFileSavedInputState {
  KivStringC name;
  s32 state;  // 1 logged not linked, 2 linked not logged, 3 both
};

// The file checkpoints of playback: room for two inside, then storage from
// the global array operator new, doubling.
class IvoxSavedInputCheckpoints {
 public:
  IvoxSavedInputCheckpoints() = default;
  ~IvoxSavedInputCheckpoints();
  IvoxSavedInputCheckpoints(const IvoxSavedInputCheckpoints&) = delete;
  IvoxSavedInputCheckpoints& operator=(const IvoxSavedInputCheckpoints&) = delete;
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  int Count() const { return m_n; }
  IvoxFileSavedInputState& At(int i) { return m_p[i]; }
  IvoxFileSavedInputState* Find(const KivStringC& name);
  void Add(const KivStringC& name, s32 state);
  void Clear();
  // True when every checkpoint is in state (or there is none).
  bool AllIn(s32 state) const;

 private:
  IvoxFileSavedInputState m_inner[2];
  IvoxFileSavedInputState* m_p = m_inner;
  int m_n = 0;
  int m_capacity = 2;
};
extern IvoxSavedInputCheckpoints* gpSavedInputCheckpoints;

// Starts playback of a log in memory the caller keeps until it ends.
void IvoxStartSavedInputPlayback(const void* log, s32 size);
bool IvoxSavedInputPlaying();
// One playback step in place of the frame clock (ms is not used).
void _playbackSavedInputs(unsigned int ms);
// After an update that ran a frame, while recording.
void _addScreenGrabToSavedInputs();

// Hooks of the pool, the loader and the linker.
void IvoxSavedInputRecordInput(u32 word);
void IvoxSavedInputRecordLinked(const KivStringC& name);
void IvoxSavedInputFileLinked(const KivStringC& name);
// Whether the linker must hold its placements (playback waits for a file).
bool IvoxSavedInputHoldsPlacement();
void IvoxSavedInputPlacementDone();
void IvoxSavedInputStartup();
void IvoxSavedInputShutdown();
