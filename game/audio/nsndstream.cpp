/*
 * Plays resources from three data files for a set of logical streams that share two physical
 * streams of the audio library. A fixed table maps each logical number to its physical stream,
 * file and volume setting. Queueing follows that table, purges another owner's sound, sets the
 * volume and passes on a file record. The owner kept on the physical stream then decides who may
 * purge, pause or resume it. NSndStreamProcess has to be called regularly to free drained streams,
 * finish fades and loop the preview. NSndStreamInit must come before any queueing.
 */
#include "game/audio/nsndstream.h"
#include "game/audio/nsnd_local.h"

#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/nsound.h"

// The methods test m_pStream, so an object whose library stream is null does nothing and reports 0
// or -1. Owner -1 means free.
PhysicalSoundStreamC::PhysicalSoundStreamC(u32 bufferSize, s32 maxRequests, s32 maxChunks, u32 heapId)
    : m_pStream(SndCreateStream(bufferSize, maxRequests, maxChunks, heapId)), m_iOwner(-1), m_iState(kNew) {}

PhysicalSoundStreamC::~PhysicalSoundStreamC() {
  if (m_pStream) SndDestroyStream(m_pStream);
}

// The status is read under the audio lock. Without a library stream the answer is 0, which
// NSndStreamProcess treats as idle.
s32 PhysicalSoundStreamC::GetNumOutstandingRequests() {
  if (!m_pStream) return 0;
  SNDSTREAMSTATUS status{};
  SndAcquireLock();
  SndStreamGetStatus(m_pStream, &status);
  SndReleaseLock();
  return status.outstandingrequests;
}

// The library call takes the hold time before the offset, the reverse of this method's order.
s32 PhysicalSoundStreamC::QueueFile(StreamFile_t* file, s32 offset, s32 holdTime) {
  if (!file || !m_pStream) return -1;
  return SndStreamQueueFile(m_pStream, file, holdTime, offset);
}

// Drops the owner along with the queue, so the next logical stream can take over.
void PhysicalSoundStreamC::Purge() {
  if (!m_pStream) return;
  SndPurgeStream(m_pStream);
  m_iState = kIdle;
  m_iOwner = -1;
}

// Pausing sets the pitch multiplier to 0 and leaves queue and owner in place.
void PhysicalSoundStreamC::Pause() {
  if (!m_pStream) return;
  SndStreamSetPitchMult(m_pStream, 0);
  m_iState = kPaused;
}

// Replaces the 0 set by Pause. It also overwrites a kFadingOut state, so a resumed stream is no
// longer purged when its volume reaches 0.
void PhysicalSoundStreamC::Resume() {
  if (!m_pStream) return;
  SndStreamSetPitchMult(m_pStream, 4096);
  m_iState = kPlaying;
}

s32 PhysicalSoundStreamC::GetVolume() { return m_pStream ? SndStreamGetVol(m_pStream) : 0; }

void PhysicalSoundStreamC::SetVolume(s32 volume) {
  if (m_pStream) SndStreamSetVol(m_pStream, volume);
}

void PhysicalSoundStreamC::AutoVolume(s32 ms, s32 volume) {
  if (m_pStream) SndStreamAutoVol(m_pStream, ms, volume);
}

namespace {

// These index kFileNames, files and openedHere alike, so all three must keep the same order.
enum : u32 { kMusicFile = 0, kSpeechFile = 1, kSoundFile = 2 };
constexpr const char* kFileNames[3] = {"nmusic.dat", "nspchdat.dat", "nsound.dat"};

// previewResource is -1 when no preview loops. openedHere marks the files that shutdown has to
// close.
struct NSndStreamInfo_t {
  PhysicalSoundStreamC* physical[2];
  ResFileT* files[3];  // music, speech, sound
  s32 previewResource;
  u8 openedHere[3];
  u8 initialised;
};
NSndStreamInfo_t _NSndStream_Info{{nullptr, nullptr}, {}, -1, {}, 0};
// Each queued request reads its file record while it plays, so records are
// kept by file and resource and the least recently queued one is reused
// (far more records than both streams can have requests outstanding).
constexpr u32 kFileRecords = 64;
StreamFile_t _NSndStreamFiles[kFileRecords];
// Stamp of each record's last queueing; 0 means it was never used, which also makes it the first
// choice for reuse.
u32 _NSndStreamFileUse[kFileRecords];
u32 _NSndStreamFileClock;

// A record for the same file and resource is taken again; rewriting it with equal contents does
// not disturb requests still reading it. Otherwise the lowest stamp loses: among 5, 0 and 3 the
// second record is picked.
StreamFile_t* FileRecord(ResFileT* file, s32 resource) {
  u32 pick = 0;
  for (u32 i = 0; i < kFileRecords; ++i) {
    // The stamp test keeps a record that was never filled from matching by its zero contents.
    if (_NSndStreamFileUse[i] && _NSndStreamFiles[i].ResFile == file && _NSndStreamFiles[i].ResID == resource) {
      pick = i;
      break;
    }
    if (_NSndStreamFileUse[i] < _NSndStreamFileUse[pick]) pick = i;
  }
  _NSndStreamFiles[pick] = {file, resource};
  _NSndStreamFileUse[pick] = ++_NSndStreamFileClock;
  return &_NSndStreamFiles[pick];
}

// The file and volume setting of each logical stream; -1: no volume on
// queue (music sets its own), -2: the preview resource's setting.
struct LogicalRow {
  s32 physical;
  u32 file;
  s32 setting;
};
// The position in the table is the logical number, so rows cannot be reordered without changing
// NSndStreamLogicalE.
constexpr LogicalRow kLogical[] = {
    {0, kMusicFile, -1},                          // 0 music
    {1, kSpeechFile, NSND_SETTING_SPOTTER},       // 1
    {1, kSpeechFile, NSND_SETTING_ANNOUNCER},     // 2
    {0, kSpeechFile, NSND_SETTING_SPOTTER_REEL},  // 3
    {0, kSpeechFile, NSND_SETTING_ANNOUNCER_REEL},
    {0, kSoundFile, -2},                          // 5 preview
    {0, kSoundFile, NSND_SETTING_FRONTEND_SPEECH},
    {0, kSoundFile, NSND_SETTING_STREAM_FX},      // 7
    {0, kSpeechFile, NSND_SETTING_FRONTEND_SPEECH},
    {0, kSoundFile, NSND_SETTING_MUSIC},          // 9
};
// Any other logical stream: nsound.dat, volume 0, physical stream 0.
constexpr LogicalRow kFallback = {0, kSoundFile, -3};

// NSND_STREAM_OWNER_OF_0 (11) and -1 lie outside the table and get the fallback row, which is how
// both reach physical stream 0.
const LogicalRow& Row(s32 logical) {
  return logical >= 0 && logical < s32(sizeof kLogical / sizeof kLogical[0]) ? kLogical[logical] : kFallback;
}

// Null until that physical stream is created, so callers have to test it.
PhysicalSoundStreamC* Physical(s32 logical) { return _NSndStream_Info.physical[Row(logical).physical]; }

bool Owns(const PhysicalSoundStreamC* p, s32 logical) {
  return p->m_iOwner == logical || logical == NSND_STREAM_OWNER_OF_0;
}

}  // namespace

void NSndStreamInit() {
  NSndStreamInfo_t& s = _NSndStream_Info;
  s.physical[0] = s.physical[1] = nullptr;
  s.previewResource = -1;
  for (u8& f : s.openedHere) f = 0;
  if (!SndEnabled()) return;
  for (u32 f : {kSoundFile, kMusicFile, kSpeechFile}) {
    // Must be asked before the file is opened below; afterwards every file would count as already
    // open.
    s.openedHere[f] = ResIsOpen(kFileNames[f]) ? 0 : 1;
    s.files[f] = ResOpenDevice(kFileNames[f], FILE_DEVICE_DEFAULT);
  }
  s.initialised = 1;
  // Logical -1 leads to physical stream 0 and is stored as its owner, so the stream starts silent
  // and still free.
  if (NSndStreamCreate(0)) NSndStreamSetVol(-1, 0);
}

void NSndStreamShutdown() {
  if (!SndEnabled()) return;
  NSndStreamInfo_t& s = _NSndStream_Info;
  // The streams go before the files are closed, since queued requests read from those files.
  NSndStreamDestroy(0);
  NSndStreamDestroy(1);
  for (u32 f = 0; f < 3; ++f) {
    // A file that was open before belongs to whoever opened it.
    if (s.openedHere[f] && s.files[f]) ResClose(s.files[f]);
    s.files[f] = nullptr;
    s.openedHere[f] = 0;
  }
  s.previewResource = -1;
  s.initialised = 0;
}

// Returns 1 only when a stream is made. An existing one is kept, so a second call gives 0 and
// changes nothing.
s32 NSndStreamCreate(s32 physical) {
  if (!SndEnabled() || physical < 0 || physical > 1 || _NSndStream_Info.physical[physical]) return 0;
  _NSndStream_Info.physical[physical] =
      new PhysicalSoundStreamC(physical == 0 ? NSND_STREAM_BIG_BUF_SIZE : NSND_STREAM_SMALL_BUF_SIZE,
                               NSND_STREAM_MAX_REQUESTS, NSND_STREAM_MAX_CHUNKS, NSND_STREAM_HEAP);
  return 1;
}

// Deleting a null pointer does nothing, so destroying an absent stream is allowed.
void NSndStreamDestroy(s32 physical) {
  if (physical < 0 || physical > 1) return;
  delete _NSndStream_Info.physical[physical];
  _NSndStream_Info.physical[physical] = nullptr;
}

// Requests of the same owner line up behind each other, while another owner's are purged first.
// Queueing logical 3 while music owns stream 0 cuts the music off, but leaves stream 1 alone.
s32 NSndStreamQueueFile(s32 logical, s32 resource, s32 holdTime) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (!p) return -1;
  if (p->m_iOwner != -1 && p->m_iOwner != logical) p->Purge();
  const LogicalRow& row = Row(logical);
  // Stays 0 for the fallback row, whose setting of -3 matches neither branch.
  s32 volume = 0;
  if (row.setting >= 0) {
    volume = NSndGetVolume(row.setting);
  } else if (row.setting == -2) {
    // Remembered so that NSndStreamProcess can queue it again. Resource 45, for example, maps to
    // setting 1 and plays at that volume.
    _NSndStream_Info.previewResource = resource;
    volume = NSndGetVolume(NSndStreamGetSettingsType(resource));
  }
  if (logical != NSND_STREAM_MUSIC) {
    p->AutoVolume(NSND_STREAM_RAMP_MS, volume);
    p->Resume();
  }
  const s32 r = p->QueueFile(FileRecord(_NSndStream_Info.files[row.file], resource), 0, holdTime);
  // Stored after the purge above, which would have reset it to -1.
  p->m_iOwner = logical;
  p->m_iState = PhysicalSoundStreamC::kPlaying;
  NSndTracef("NSndStreamQueueFile", "%d %d %d %d", int(logical), int(resource), int(holdTime), int(r));
  return r;
}

void NSndStreamPurge(s32 logical) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (!p || !Owns(p, logical)) return;
  p->Purge();
  // Otherwise NSndStreamProcess would queue the preview again.
  if (logical == NSND_STREAM_PREVIEW) _NSndStream_Info.previewResource = -1;
}

void NSndStreamPause(s32 logical) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (p && Owns(p, logical)) p->Pause();
}

void NSndStreamResume(s32 logical) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (p && Owns(p, logical)) p->Resume();
}

// Compares the owner directly, so NSND_STREAM_OWNER_OF_0 gets 0 here.
s32 NSndStreamGetVol(s32 logical) {
  PhysicalSoundStreamC* p = Physical(logical);
  return p && p->m_iOwner == logical ? p->GetVolume() : 0;
}

// Takes the stream over without a purge: what is queued plays on under the new owner.
void NSndStreamSetVol(s32 logical, s32 volume) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (!p) return;
  p->SetVolume(volume);
  p->m_iOwner = logical;
}

void NSndStreamAutoVol(s32 logical, s32 ms, s32 volume) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (!p) return;
  p->AutoVolume(ms, volume);
  p->m_iOwner = logical;
}

// The volume drops to 0 first so the ramp starts from silence. The owner is left as it is.
void NSndStreamFadeIn(s32 logical, s32 ms, s32 volume) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (!p) return;
  p->SetVolume(0);
  p->AutoVolume(ms, volume);
}

// Only starts the ramp; NSndStreamProcess purges the stream once it sees this state and a volume
// of 0.
void NSndStreamFadeOut(s32 logical, s32 ms) {
  PhysicalSoundStreamC* p = Physical(logical);
  if (!p) return;
  p->AutoVolume(ms, 0);
  p->m_iState = PhysicalSoundStreamC::kFadingOut;
}

s32 NSndStreamGetNumQueued(s32 logical) {
  if (!SndEnabled()) return 0;
  PhysicalSoundStreamC* p = Physical(logical);
  if (!p || !Owns(p, logical)) return 0;
  return p->GetNumOutstandingRequests();
}

// Only music can be refused. It needs stream 0 to have no requests at all, its own included, and
// to be free or already owned by music.
s32 NSndStreamEnabled(s32 logical) {
  if (logical != NSND_STREAM_MUSIC) return 1;
  PhysicalSoundStreamC* p = _NSndStream_Info.physical[0];
  if (!p || NSndStreamGetNumQueued(NSND_STREAM_OWNER_OF_0) > 0) return 0;
  return p->m_iOwner == NSND_STREAM_MUSIC || p->m_iOwner == -1 ? 1 : 0;
}

// For each physical stream, first settles its state and owner from the number of requests, then
// tops up the preview if it plays there.
void NSndStreamProcess() {
  NSndStreamInfo_t& s = _NSndStream_Info;
  for (s32 i = 0; i < 2; ++i) {
    PhysicalSoundStreamC* p = s.physical[i];
    if (!p) continue;
    // One status query a stream and frame: a purge leaves nothing queued.
    s32 outstanding = p->GetNumOutstandingRequests();
    if (outstanding == 0) p->m_iState = PhysicalSoundStreamC::kIdle;
    if (p->m_iState == PhysicalSoundStreamC::kIdle) {
      // The end of what a logical stream queued (recordings read its spans).
      if (p->m_iOwner != -1) NSndTracef("NSndStreamIdle", "%d %d", int(i), int(p->m_iOwner));
      p->m_iOwner = -1;
    } else if (p->m_iState == PhysicalSoundStreamC::kFadingOut && p->GetVolume() == 0) {
      p->Purge();
      // Keeps the count right for the preview check below, as the purge emptied the queue.
      outstanding = 0;
    }
    // The preview loops: it is queued again before its stream runs dry.
    if (s.previewResource >= 0 && i == Row(NSND_STREAM_PREVIEW).physical && outstanding <= 1) {
      // Goes straight to the physical stream, so the volume is not ramped again on each loop. With
      // one request left this adds a second. The owner is set again because the idle branch may
      // have cleared it.
      p->QueueFile(FileRecord(s.files[kSoundFile], s.previewResource), 0, 0);
      p->m_iOwner = NSND_STREAM_PREVIEW;
    }
  }
}

// Only a looping preview is brought to its current setting here, with a ramp; other streams keep
// their volume.
void NSndStreamRefreshSettings() {
  const s32 r = _NSndStream_Info.previewResource;
  if (r >= 0) NSndStreamAutoVol(NSND_STREAM_PREVIEW, NSND_STREAM_RAMP_MS, NSndGetVolume(NSndStreamGetSettingsType(r)));
}

// Not an exact inverse of NSndStreamGetSettingsType, as several settings share a resource: 0 and 1
// both give 45, which maps back to 1, and 3 gives 44, which maps back to 2.
s32 NSndStreamGetSettingsResID(s32 setting) {
  switch (setting) {
    case 0:
    case 1: return 45;
    case 2:
    case 3: return 44;
    case 4: return 46;
    case 8: return 48;
    default: return 47;
  }
}

// A resource outside 44 to 48 falls back to setting 0.
s32 NSndStreamGetSettingsType(s32 resource) {
  switch (resource) {
    case 44: return 2;
    case 45: return 1;
    case 46: return 4;
    case 47: return 10;
    case 48: return 8;
    default: return 0;
  }
}

PhysicalSoundStreamC* NSndStreamGetPhysical(s32 physical) {
  return physical >= 0 && physical < 2 ? _NSndStream_Info.physical[physical] : nullptr;
}
s32 NSndStreamGetPreview() { return _NSndStream_Info.previewResource; }
