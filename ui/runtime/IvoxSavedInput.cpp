// Saved-input recording and playback with the file checkpoints that keep
// movie loads in step with the log.
#include "ui/runtime/IvoxSavedInput.h"

#include <cstdio>
#include <cstring>

#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/Ivox_local.h"

// Writes a log of inputs, linked movie files and screen grabs through the host's callback, and
// plays such a log back one tick per step. Playback state sits in gSIPlayback, where a non-null
// pStart means playing. The checkpoint list pairs each file name in the log with the moment that
// file links in this run. While a pair is incomplete, reading and the tick stand still and the
// linker holds its placements.
IvoxSavedInputPlayback gSIPlayback = {nullptr, nullptr, 0, 0, 0};
IvoxSavedInputCheckpoints* gpSavedInputCheckpoints = nullptr;

// ---------------------------------------------------------------------------
// Checkpoints
// ---------------------------------------------------------------------------
void* IvoxSavedInputCheckpoints::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
void IvoxSavedInputCheckpoints::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

IvoxSavedInputCheckpoints::~IvoxSavedInputCheckpoints() {
  Clear();
  if (m_p != m_inner) delete[] m_p;
}

// The pointer points into the current array, so an Add that grows the list makes it stale.
IvoxFileSavedInputState* IvoxSavedInputCheckpoints::Find(const KivStringC& name) {
  for (int i = 0; i < m_n; ++i)
    if (m_p[i].name == name) return &m_p[i];
  return nullptr;
}

// Does not look for duplicates; callers try Find first. Capacity goes 2, 4, 8, so the third Add is
// the first to leave m_inner.
void IvoxSavedInputCheckpoints::Add(const KivStringC& name, s32 state) {
  if (m_n == m_capacity) {
    const int grown = m_capacity * 2;
    auto* p = new IvoxFileSavedInputState[grown];
    for (int i = 0; i < m_n; ++i) {
      p[i].name = m_p[i].name;
      p[i].state = m_p[i].state;
      // On the first growth the old entries are m_inner, which lives as long as the object, so
      // their names must be dropped here.
      m_p[i].name.Clear();
    }
    if (m_p != m_inner) delete[] m_p;
    m_p = p;
    m_capacity = grown;
  }
  m_p[m_n].name = name;
  m_p[m_n].state = state;
  ++m_n;
}

// Keeps the capacity, so grown storage is reused by later Adds.
void IvoxSavedInputCheckpoints::Clear() {
  for (int i = 0; i < m_n; ++i) m_p[i].name.Clear();
  m_n = 0;
}

bool IvoxSavedInputCheckpoints::AllIn(s32 state) const {
  for (int i = 0; i < m_n; ++i)
    if (m_p[i].state != state) return false;
  return true;
}

void IvoxSavedInputStartup() {
  if (!gpSavedInputCheckpoints) gpSavedInputCheckpoints = new IvoxSavedInputCheckpoints();
}
void IvoxSavedInputShutdown() {
  delete gpSavedInputCheckpoints;
  // The hooks test this pointer, so null turns them off and lets startup run again.
  gpSavedInputCheckpoints = nullptr;
  gSIPlayback = {nullptr, nullptr, 0, 0, 0};
}

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------
namespace {
void Hand(u8* record, u32 size) {
  if (gIvoxFuncs.pfnDebugAddSavedInput)
    gIvoxFuncs.pfnDebugAddSavedInput(reinterpret_cast<IvoxSavedInputRecord*>(record), int(size));
}
void PutTick(u8* record, u32 tick) { std::memcpy(record, &tick, 4); }
}  // namespace

void IvoxSavedInputRecordInput(u32 word) {
  if (!gbSavedInputsEnabled) return;
  alignas(4) u8 record[8];
  PutTick(record, gnCurTick);
  // Byte order is fixed by shifts, unlike the tick: 0x00000104 is stored as 04 01 00 00.
  for (int i = 0; i < 4; ++i) record[4 + i] = u8(word >> (8 * i));
  Hand(record, 8);
}

void IvoxSavedInputRecordLinked(const KivStringC& name) {
  if (!gbSavedInputsEnabled) return;
  // Four bytes of tick, one of tag and the NUL make 6. A name of 256 characters just fits the
  // local buffer; 257 goes to the heap.
  const u32 size = name.Size() + 6;
  alignas(4) u8 local[262];
  u8* record = size <= sizeof local ? local : static_cast<u8*>(IvoxMemAlloc(size));
  PutTick(record, gnCurTick);
  record[4] = 6;
  std::memcpy(record + 5, name.c_str(), name.Size() + 1);
  Hand(record, size);
  if (record != local) IvoxMemFreeSize(record, size);
}

void _addScreenGrabToSavedInputs() {
  if (!gbSavedInputsEnabled) return;
  char name[16];
  std::snprintf(name, sizeof name, "%06d", int(gnCurTick));
  if (gIvoxFuncs.pfnDebugSetScreenGrabPending) gIvoxFuncs.pfnDebugSetScreenGrabPending(name);
  alignas(4) u8 record[5];
  PutTick(record, gnCurTick);
  record[4] = 3;
  Hand(record, 5);
}

// ---------------------------------------------------------------------------
// Playback
// ---------------------------------------------------------------------------
bool IvoxSavedInputPlaying() { return gSIPlayback.pStart != nullptr; }

// A refused log leaves a running playback untouched.
void IvoxStartSavedInputPlayback(const void* log, s32 size) {
  if (!log || size < 0) return;
  gSIPlayback = {static_cast<const u8*>(log), static_cast<const u8*>(log), size, 0, 0};
  if (gpSavedInputCheckpoints) gpSavedInputCheckpoints->Clear();
}

namespace {
void EndPlayback() {
  gSIPlayback.pStart = nullptr;
  gSIPlayback.pRead = nullptr;
  // Recording stops together with playback.
  gbSavedInputsEnabled = 0;
}

void Refuse(const char* why, u32 at) {
  IvoxReport("saved inputs: %s at byte %u; playback ends", why, at);
  EndPlayback();
}

void FileLogged(const KivStringC& name) {
  IvoxSavedInputCheckpoints* cp = gpSavedInputCheckpoints;
  if (!cp) return;
  if (IvoxFileSavedInputState* s = cp->Find(name)) {
    // The file linked before its log record was reached; now both sides are known.
    if (s->state == 2) s->state = 3;
    return;
  }
  // A file that is already loaded counts as linked at once, otherwise the entry waits at 1 for
  // IvoxSavedInputFileLinked.
  cp->Add(name, gpLoader && gpLoader->IsLoaded(name) ? 3 : 1);
}

// Reads the records due by the playback tick; false when playback ended.
bool ReadDue() {
  IvoxSavedInputPlayback& p = gSIPlayback;
  const u8* end = p.pStart + p.nSize;
  while (p.pRead < end) {
    const u32 at = u32(p.pRead - p.pStart);
    const u32 left = u32(end - p.pRead);
    // Five bytes, tick and tag, is the shortest record, so both can be read after this test.
    if (left < 5) {
      Refuse("a record runs past the end of the log", at);
      return false;
    }
    u32 tick;
    std::memcpy(&tick, p.pRead, 4);
    // pRead stays on this record, which is read again on a later step.
    if (tick > p.nTick) return true;
    const u8 tag = p.pRead[4];
    switch (tag & 3) {
      case 0:
      case 1: {
        if (left < 8) {
          Refuse("an input record runs past the end of the log", at);
          return false;
        }
        u32 word = 0;
        for (int i = 0; i < 4; ++i) word |= u32(p.pRead[4 + i]) << (8 * i);
        p.pRead += 8;
        if (gpPool) gpPool->addInput(word);
        break;
      }
      case 2: {
        if (tag != 6) {
          Refuse("an unknown record tag", at);
          return false;
        }
        const u8* name = p.pRead + 5;
        // The search is bounded by the log's end, so the string built below cannot run past it.
        const void* nul = std::memchr(name, 0, size_t(end - name));
        if (!nul) {
          Refuse("a file name does not end within the log", at);
          return false;
        }
        const KivStringC file(reinterpret_cast<const char*>(name));
        p.pRead = static_cast<const u8*>(nul) + 1;
        FileLogged(file);
        break;
      }
      default: {
        if (tag != 3) {
          Refuse("an unknown record tag", at);
          return false;
        }
        p.pRead += 5;
        // While recording is on, _addScreenGrabToSavedInputs makes this request itself.
        if (!gbSavedInputsEnabled && gIvoxFuncs.pfnDebugSetScreenGrabPending) {
          char grab[16];
          std::snprintf(grab, sizeof grab, "%06d", int(p.nTick));
          gIvoxFuncs.pfnDebugSetScreenGrabPending(grab);
        }
        break;
      }
    }
    // Once playback has ended pRead is null but end still points into the old log, so the loop
    // must not test them again.
    if (!IvoxSavedInputPlaying()) return false;
  }
  return true;
}

bool ClockLevelIsMovie() {
  IvoxCIH* clock = gpPool ? gpPool->ClockLevel() : nullptr;
  return clock && clock->isDefined() && clock->isKind(IvoxVFT_CharacterAnimationInst);
}
}  // namespace

void _playbackSavedInputs(unsigned int) {
  IvoxSavedInputCheckpoints* cp = gpSavedInputCheckpoints;
  // An empty list passes too. Entries at 2 let reading go on, since their record is still ahead in
  // the log; a 1 or 3 stops it until the placement is done.
  if (!cp || cp->AllIn(2))
    if (!ReadDue()) return;
  IvoxSavedInputPlayback& p = gSIPlayback;
  // Tested before the checkpoints, so a log whose last record is a file name ends here without
  // waiting for that file.
  if (p.pRead >= p.pStart + p.nSize) {
    EndPlayback();
    return;
  }
  // The tick stays put while the linker works. A file logged first goes from 1 to 3 when it links,
  // the hold lifts, and IvoxSavedInputPlacementDone empties the list so that reading resumes.
  if ((cp && !cp->AllIn(2)) || !ClockLevelIsMovie()) {
    if (gpLinker) gpLinker->Update();
    return;
  }
  if (IvoxTickClock(1)) _addScreenGrabToSavedInputs();
  ++p.nTick;
}

void IvoxSavedInputFileLinked(const KivStringC& name) {
  if (!IvoxSavedInputPlaying() || !gpSavedInputCheckpoints) return;
  if (IvoxFileSavedInputState* s = gpSavedInputCheckpoints->Find(name)) {
    if (s->state == 1) s->state = 3;
    return;
  }
  // Linked ahead of its record: 2 holds placement until FileLogged raises it to 3.
  gpSavedInputCheckpoints->Add(name, 2);
}

bool IvoxSavedInputHoldsPlacement() {
  // An empty list is all in 3, so nothing is held when no file is pending.
  return IvoxSavedInputPlaying() && gpSavedInputCheckpoints && !gpSavedInputCheckpoints->AllIn(3);
}

void IvoxSavedInputPlacementDone() {
  if (IvoxSavedInputPlaying() && gpSavedInputCheckpoints) gpSavedInputCheckpoints->Clear();
}
