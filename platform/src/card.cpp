// Host memory-card library over card images.
//
// [SECTION] slots and persistence
// [SECTION] device calls: probe, mount, check, format
// [SECTION] file calls
// [SECTION] asynchronous forms
// [SECTION] host control
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/card.h"
#include "platform/hostalloc.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/src/card_local.h"

using namespace platcard;

// ---------------------------------------------------------------------------
// [SECTION] slots and persistence
// ---------------------------------------------------------------------------
namespace {

// Keeps one memory card per channel as a whole image in memory, optionally backed by a file, and
// runs the card calls on it. A call takes the library lock, checks the slot, and for a change
// edits a copy of the image that Commit writes to the file and then swaps in, so a failed change
// leaves the card as it was. A card must be inserted, then mounted and found sound, before file
// calls work. Results are recorded on the slot for CARDGetResultCode, and callbacks are raised as
// interrupts after the work.
struct Slot {
  bool present = false;
  std::string path;  // the image file (a link's target); empty: in-memory card
  std::vector<u8> img;
  s32 mbits = 16;
  bool readOnly = false;     // changes are refused, the file stays as it is
  bool needsWrite = false;   // a damaged copy was restored in memory only
  std::vector<u8> damaged;   // the file as read, kept beside it before the first write
  PlatCardFault fault = PlatCardFault::None;
  bool mounted = false;
  bool usable = false;  // mounted and found sound by mount or check
  CARDCallback detach = nullptr;
  s32 result = CARD_RESULT_READY;
  std::deque<std::string> journal;
};

// One lock covers both slots' state, the game code and the log function. It is recursive, so a log
// function, which is called with the lock held, can call back into the library on the same thread.
struct Lib {
  std::recursive_mutex m;
  Slot slots[CARD_NUM_CHANS];
  u8 game[4] = {'G', 'V', 'L', 'T'};
  u8 company[2] = {'9', 'Z'};
  PlatCardLogFunc log = nullptr;
};

// Allocated once and never deleted, so the library stays usable while static objects are being
// destroyed at exit.
Lib& L() {
  static Lib* lib = plat::HostNew<Lib>();
  return *lib;
}

// Carries a callback's arguments from Raise to the interrupt; RunCallback deletes it after the
// call.
struct Pending {
  CARDCallback cb;
  s32 chan;
  s32 result;
};
void RunCallback(void* arg) {
  auto* p = static_cast<Pending*>(arg);
  p->cb(p->chan, p->result);
  delete p;
}
// Callbacks run as interrupts, never under the library's lock.
void Raise(CARDCallback cb, s32 chan, s32 result) {
  // Without a callback nothing is allocated or raised, so callers can pass a null detach callback
  // without testing it.
  if (cb) PlatRaiseInterrupt(RunCallback, plat::HostNew<Pending>(cb, chan, result));
}

// Whole seconds of the system time. A time before zero gives 0 instead of wrapping to a huge
// unsigned number.
u32 Now() {
  s64 t = OSGetTime() / s64(OS_TIMER_CLOCK);
  return t < 0 ? 0u : u32(t);
}

bool ValidChan(s32 chan) { return chan >= 0 && chan < CARD_NUM_CHANS; }

// Caller holds the card lock.
void Log(s32 chan, const std::string& text) {
  if (!L().log) return;
  std::string line = std::string("card ") + char('A' + chan) + ": " + text;
  L().log(line.c_str());
}

std::string Errno() { return std::strerror(errno); }

// A bare name gives ".", "/card.img" gives "/", and "a/card.img" gives "a".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the image beside its file, syncs it and renames it over the file,
// keeping the file's mode.
bool WriteAtomically(const std::string& path, const std::vector<u8>& img) {
  std::string tmp = path + ".tmp";
  // The temporary file lies in the same folder because rename cannot move a file across file
  // systems.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat old;
  // If there is no old file, the mode from open stays as it is.
  if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  size_t done = 0;
  while (done < img.size()) {
    ssize_t n = write(fd, img.data() + done, img.size() - done);
    // A signal before anything was written is no failure; the same piece is tried again. A partial
    // write moves done forward and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(tmp.c_str());
      return false;
    }
    done += size_t(n);
  }
  // The data must reach the disk before the rename; otherwise a power loss could leave the card's
  // name on a file without its contents.
  if (fsync(fd) != 0) {
    close(fd);
    unlink(tmp.c_str());
    return false;
  }
  close(fd);
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself last. A failure here is not reported, since the new
  // file is already in place.
  int dfd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

// Reads n bytes at offset; false on a read error or a short file.
bool ReadAt(int fd, u8* out, size_t n, off_t offset) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = pread(fd, out + done, n - done, offset + off_t(done));
    // An interrupted read is repeated from the same position, as done has not moved.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

// How an image read whole fares: the card to use and what to tell.
struct Examined {
  std::vector<u8> img;
  bool restored = false;  // one copy of the system blocks was damaged
  int badCopy = 0;
  bool broken = false;    // both were
};

// Takes the bytes by value and may repair them in place, so a caller that needs the image as it
// was read must keep its own copy. For a stale copy, source is the good one, and 1 - source names
// the damaged one: source 1 means copy 0 was bad.
Examined Examine(std::vector<u8> raw) {
  Examined e;
  int source = 0;
  switch (CheckCopies(raw, &source)) {
    case CopyVerdict::Sound: break;
    case CopyVerdict::Stale:
      e.restored = true;
      e.badCopy = 1 - source;
      RestoreCopies(raw, source);
      break;
    case CopyVerdict::Broken: e.broken = true; break;
  }
  e.img = std::move(raw);
  return e;
}

// The size an image must have: what a sane header states, else (for a card
// whose headers are both damaged) a card size the file has. 0 when the bytes
// are not a card image at all; *why says so.
size_t ExpectedSize(const u8* head0, const u8* head1, size_t have, s32* mbits, std::string* why) {
  // The first header with a sane size wins, so a damaged first header is covered by the second.
  // The second is null when the data is too short to hold it.
  for (const u8* h : {head0, head1})
    if (h && HeaderSizeMbits(h)) {
      *mbits = HeaderSizeMbits(h);
      // This is the size the image should have, not the size it has; the caller compares the two.
      return ImageBytesFor(*mbits);
    }
  if (!HasMagic(head0) && !(head1 && HasMagic(head1))) {
    *why = "not a card image (no card header)";
    return 0;
  }
  // Reached when a header carries the magic but neither states a sane size. The sizes 4, 8, 16,
  // 32, 64 and 128 are tried, and one counts only if its image length matches exactly.
  for (s32 m = 4; m <= 128; m *= 2)
    if (ImageBytesFor(m) == have) {
      *mbits = m;
      return have;
    }
  *why = "not a card image: both headers are damaged and " + std::to_string(have) + " bytes is no card size";
  return 0;
}

// Reads an existing image file: a regular file whose size its header states.
bool ReadImageFile(const std::string& path, std::vector<u8>* out, s32* mbits, std::string* why) {
  // The type and size are checked on the open descriptor, so they belong to the same file that is
  // then read.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot read it: " + Errno();
    return false;
  }
  struct stat st;
  bool ok = false;
  if (fstat(fd, &st) != 0) {
    *why = "cannot read it: " + Errno();
  } else if (S_ISDIR(st.st_mode)) {
    *why = "is a folder, not a card image";
  } else if (!S_ISREG(st.st_mode)) {
    *why = "is not a regular file";
  } else if (st.st_size == 0) {
    *why = "empty file (0 bytes), not a card image";
  } else if (size_t(st.st_size) < CARD_IMAGE_HEADER_SIZE) {
    *why = "not a card image (" + std::to_string(st.st_size) + " bytes)";
  } else {
    const size_t have = size_t(st.st_size);
    const size_t copy1 = size_t(2) * CARD_SECTOR_SIZE;
    u8 head0[CARD_IMAGE_HEADER_SIZE], head1[CARD_IMAGE_HEADER_SIZE];
    // The second header starts two sectors in and is read only if the file reaches its end; a
    // shorter file is judged by the first header alone.
    bool two = have >= copy1 + CARD_IMAGE_HEADER_SIZE;
    if (!ReadAt(fd, head0, sizeof head0, 0) || (two && !ReadAt(fd, head1, sizeof head1, off_t(copy1)))) {
      *why = "read error: " + Errno();
    } else if (size_t want = ExpectedSize(head0, two ? head1 : nullptr, have, mbits, why); want == 0) {
      // *why is set
    } else if (have != want) {
      *why = (have < want ? "truncated card image: " : "wrong size for a card image: ") + std::to_string(have) +
             " bytes where its header states " + std::to_string(want);
    } else {
      // The buffer is allocated only after the stated size matched the file's, so a damaged header
      // cannot ask for an arbitrary amount.
      out->assign(want, 0);
      ok = ReadAt(fd, out->data(), want, 0);
      if (!ok) *why = "read error: " + Errno();
    }
  }
  close(fd);
  return ok;
}

// Where changes go: a symbolic link's target, so the link stays.
bool ResolvePath(const std::string& path, std::string* target, std::string* why) {
  // Finds the file that WriteAtomically should replace. Renaming over a link would replace the
  // link itself, so the link is followed here first.
  struct stat st;
  // lstat looks at the link itself, where stat would follow it and hide that there is one.
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *why = Errno();
      return false;
    }
    struct stat dir;
    // A missing file is accepted as long as its folder exists, since PlatCardInsertFile creates
    // the card there.
    if (stat(FolderOf(path).c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
      *why = "no such folder " + FolderOf(path);
      return false;
    }
    *target = path;
    return true;
  }
  if (!S_ISLNK(st.st_mode)) {
    *target = path;
    return true;
  }
  // realpath fails when the link's target does not exist, so a dangling link is refused, not
  // filled with a new card. Its result is allocated with malloc and has to be freed.
  char* real = realpath(path.c_str(), nullptr);
  if (!real) {
    *why = "a symbolic link to a missing file";
    return false;
  }
  *target = real;
  std::free(real);
  return true;
}

// Keeps the file as it was read beside it: PATH.damaged, or the first of
// PATH.damaged.2 .. that is free.
bool KeepDamaged(Slot& s, s32 chan) {
  std::string keep = s.path + ".damaged";
  // Names run from PATH.damaged through PATH.damaged.2 up to PATH.damaged.99.
  for (int n = 2; access(keep.c_str(), F_OK) == 0 && n < 100; ++n) keep = s.path + ".damaged." + std::to_string(n);
  // On failure the damaged bytes stay in the slot, so the next Commit tries again before it
  // touches the card's file.
  if (!WriteAtomically(keep, s.damaged)) {
    Log(chan, "cannot keep the damaged image as " + keep + ": " + Errno() + "; the card is not written");
    return false;
  }
  Log(chan, "the damaged image is kept as " + keep);
  // An empty vector tells Commit that nothing is left to keep; shrink_to_fit then gives back the
  // memory of a whole image.
  s.damaged.clear();
  s.damaged.shrink_to_fit();
  return true;
}

void Journal(Slot& s, const char* op, s32 off, s32 len) {
  // The journal holds the latest 4096 transfers; the oldest makes room for the next.
  if (s.journal.size() >= 4096) s.journal.pop_front();
  char line[64];
  std::snprintf(line, sizeof line, "%s %d %d", op, off, len);
  s.journal.emplace_back(line);
}

// Takes the card out; returns the detach callback to run once unlocked.
CARDCallback Detach(Slot& s) {
  // Only a mounted card has someone to tell. The pointer is read before the slot is cleared, and
  // the caller passes it to Raise.
  CARDCallback cb = s.mounted ? s.detach : nullptr;
  s.present = false;
  s.mounted = false;
  s.usable = false;
  s.detach = nullptr;
  return cb;
}

// Records the result and returns it, so a call can do both in its return statement.
s32 Set(Slot& s, s32 r) {
  s.result = r;
  return r;
}

// Checks that the slot holds a card at all.
s32 Present(s32 chan) {
  if (!ValidChan(chan)) return CARD_RESULT_NOCARD;
  Slot& s = L().slots[chan];
  // A NoCard fault hides the card without ejecting it: the slot stays mounted, and the card is
  // back once the fault is cleared.
  if (!s.present || s.fault == PlatCardFault::NoCard) return CARD_RESULT_NOCARD;
  if (s.fault == PlatCardFault::WrongDevice) return CARD_RESULT_WRONGDEVICE;
  return CARD_RESULT_READY;
}

// Checks that the slot's card is mounted and sound.
s32 Usable(s32 chan) {
  // The order decides which answer wins: a missing card or wrong device first, then an unmounted
  // card, which also reads as no card, and only then a broken one.
  s32 r = Present(chan);
  if (r != CARD_RESULT_READY) return r;
  Slot& s = L().slots[chan];
  if (!s.mounted) return CARD_RESULT_NOCARD;
  if (!s.usable) return CARD_RESULT_BROKEN;
  return CARD_RESULT_READY;
}

// The slot of a usable channel, or null with the channel's state in *r, which
// is recorded on the slot when the channel number is valid. Caller holds the
// card lock.
Slot* UsableSlot(s32 chan, s32* r) {
  *r = Usable(chan);
  if (*r == CARD_RESULT_READY) return &L().slots[chan];
  // An invalid channel number has no slot to record the result on.
  if (ValidChan(chan)) *r = Set(L().slots[chan], *r);
  return nullptr;
}

// Makes a change final: the new image replaces the card's and reaches the
// image file atomically. A card pulled mid-operation keeps its old image.
s32 Commit(s32 chan, std::vector<u8>& next, CARDCallback* detachOut) {
  // Expects the card lock to be held and next to be an edited copy of the slot's image. On each
  // failure path the slot's own image is untouched.
  Slot& s = L().slots[chan];
  // The fault fires once: it is cleared, the card is taken out, and the caller raises the detach
  // callback handed back here.
  if (s.fault == PlatCardFault::PullMidOperation) {
    s.fault = PlatCardFault::None;
    *detachOut = Detach(s);
    return CARD_RESULT_NOCARD;
  }
  if (s.readOnly) {
    Log(chan, s.path + " is read-only: the change is not written");
    return CARD_RESULT_IOERROR;
  }
  // Sealed before the write and the swap, so the file and the card in memory hold the same bytes.
  SealImage(next);
  if (!s.path.empty()) {
    // The damaged original must be stored before the first write replaces it; if that fails, the
    // card's file is not written at all.
    if (!s.damaged.empty() && !KeepDamaged(s, chan)) return CARD_RESULT_IOERROR;
    if (!WriteAtomically(s.path, next)) {
      Log(chan, "cannot write " + s.path + ": " + Errno());
      return CARD_RESULT_IOERROR;
    }
  }
  // The swap waits until the file is written, so memory never runs ahead of the disk. Afterwards
  // next holds the old image, and pointers taken into either vector now lead to the other image's
  // owner.
  s.img.swap(next);
  s.needsWrite = false;
  return CARD_RESULT_READY;
}

// Ownership means that both the four game bytes and the two company bytes match the codes set by
// PlatCardSetGameCode.
bool OwnGame(const u8* e) {
  return std::memcmp(e + kDeGame, L().game, 4) == 0 && std::memcmp(e + kDeCompany, L().company, 2) == 0;
}

bool NameEquals(const u8* e, const char* name) {
  // The length limit matters because a name that fills the field has no terminating zero in the
  // entry.
  return std::strncmp(reinterpret_cast<const char*>(e + kDeName), name, CARD_FILENAME_MAX) == 0;
}

s32 FindOwn(Slot& s, const char* name) {
  for (s32 i = 0; i < CARD_MAX_FILE; ++i) {
    const u8* e = Dirent(s.img, i);
    // A first game byte of 0xFF marks a free directory entry. Only files of the current game
    // match, so two games can use the same name.
    if (e[kDeGame] != 0xFF && OwnGame(e) && NameEquals(e, name)) return i;
  }
  return -1;
}

// The number is checked before the entry is looked up, so callers can pass a file number straight
// from the game.
bool Used(Slot& s, s32 fileNo) { return fileNo >= 0 && fileNo < CARD_MAX_FILE && Dirent(s.img, fileNo)[kDeGame] != 0xFF; }

// Block index of the n-th block of a file's chain.
u32 NthBlock(std::vector<u8>& img, const u8* e, u32 n) {
  // The map stores the next block's index plus one, which keeps 0 free to mean an unused block.
  // With start 3 and map entry 6 for block 3, n = 1 gives block 5. n must be below the file's
  // length in blocks.
  u32 b = plat::be16(e + kDeStart);
  while (n--) b = MapGet(img, b) - 1u;
  return b;
}

void FillInfo(CARDFileInfo* fi, s32 chan, s32 fileNo, const u8* e) {
  fi->chan = chan;
  fi->fileNo = fileNo;
  fi->offset = 0;
  // The entry counts whole sectors; callers see bytes.
  fi->length = s32(plat::be16(e + kDeLength) * CARD_SECTOR_SIZE);
  fi->iBlock = plat::be16(e + kDeStart);
}

s32 DeleteEntry(s32 chan, s32 fileNo, CARDCallback* detach) {
  Slot& s = L().slots[chan];
  // Works on a copy, so if Commit refuses the change the file is still there with its whole chain.
  std::vector<u8> next = s.img;
  u8* e = Dirent(next, fileNo);
  u32 b = plat::be16(e + kDeStart);
  // Steps are counted by the file's length, so the end mark in the last block is never followed.
  for (u32 n = plat::be16(e + kDeLength); n > 0; --n) {
    // The link has to be read before the map entry is set to 0, which frees the block and would
    // lose the rest of the chain.
    u16 link = MapGet(next, b);
    MapSet(next, b, 0);
    b = link - 1u;
  }
  // Filling the entry with 0xFF frees it for Used, FindOwn and CARDCreate.
  std::memset(e, 0xFF, CARD_IMAGE_DIRENT_SIZE);
  return Commit(chan, next, detach);
}

// Offsets of the banner and icons, laid out one after another from iconAddr.
void FillOffsets(CARDStat* st) {
  u32 none = 0xFFFFFFFFu;
  st->offsetBanner = st->offsetBannerTlut = st->offsetIconTlut = none;
  for (u32& o : st->offsetIcon) o = none;
  // Without icon data there is nothing to lay out, and the file's data starts at 0.
  if (st->iconAddr == none) {
    st->offsetData = 0;
    return;
  }
  u32 at = st->iconAddr;
  switch (st->bannerFormat & CARD_STAT_BANNER_MASK) {
    case CARD_STAT_ICON_C8:
      st->offsetBanner = at;
      // A C8 banner takes 96 * 32 = 3072 bytes plus a 512-byte palette. From iconAddr 0 with two
      // C8 icons: banner 0, its palette 3072, icons 3584 and 4608, icon palette 5632, data 6144.
      st->offsetBannerTlut = at + 96 * 32;
      at += 96 * 32 + 512;
      break;
    case CARD_STAT_ICON_RGB5A3:
      st->offsetBanner = at;
      // RGB5A3 uses two bytes a pixel and no palette, so the banner takes 6144 bytes.
      at += 96 * 32 * 2;
      break;
    default: break;
  }
  bool c8 = false;
  for (s32 i = 0; i < CARD_ICON_MAX; ++i) {
    u32 f = CARDGetIconFormat(st, i);
    if (f == CARD_STAT_ICON_C8) {
      st->offsetIcon[i] = at;
      at += 32 * 32;
      c8 = true;
    } else if (f == CARD_STAT_ICON_RGB5A3) {
      st->offsetIcon[i] = at;
      at += 32 * 32 * 2;
    }
    // The end mark is tested after the icon is placed, so the icon that carries it still gets its
    // offset. An icon in neither format takes no space and does not end the loop.
    if (CARDGetIconSpeed(st, i) == CARD_STAT_SPEED_END) break;
  }
  // All C8 icons share one palette, which lies after the last icon, so its place is known only
  // after the loop.
  if (c8) {
    st->offsetIconTlut = at;
    at += 512;
  }
  st->offsetData = at;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] device calls: probe, mount, check, format
// ---------------------------------------------------------------------------
s32 CARDInit() { return CARD_RESULT_READY; }

s32 CARDProbe(s32 chan) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  // A wrong device still counts as something in the slot, so the answer is 1.
  return Present(chan) == CARD_RESULT_NOCARD ? 0 : 1;
}

// Needs a card but no mount. Either output may be null, and neither is written unless the result
// is ready.
s32 CARDProbeEx(s32 chan, s32* memSize, s32* sectorSize) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  s32 r = Present(chan);
  if (r != CARD_RESULT_READY) return r;
  Slot& s = L().slots[chan];
  if (memSize) *memSize = s.mbits;
  if (sectorSize) *sectorSize = s32(CARD_SECTOR_SIZE);
  return CARD_RESULT_READY;
}

s32 CARDMount(s32 chan, void*, CARDCallback detachCallback) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  s32 r = Present(chan);
  if (r != CARD_RESULT_READY) return ValidChan(chan) ? Set(L().slots[chan], r) : r;
  Slot& s = L().slots[chan];
  // Set before the image is checked, so a broken card still counts as mounted and can go on to
  // CARDCheck or CARDFormat, which demand a mount.
  s.mounted = true;
  s.detach = detachCallback;
  s.usable = false;
  if (s.fault == PlatCardFault::Broken) return Set(s, CARD_RESULT_BROKEN);
  // The check runs on a copy that is dropped, so mounting never changes the card; repairs wait for
  // CARDCheck.
  std::vector<u8> copy = s.img;
  r = PlatCardValidateImage(copy, false);
  s.usable = r == CARD_RESULT_READY;
  return Set(s, r);
}

// Forgets the detach callback without calling it, so a later eject tells nobody.
s32 CARDUnmount(s32 chan) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  if (!ValidChan(chan)) return CARD_RESULT_NOCARD;
  Slot& s = L().slots[chan];
  s32 r = Present(chan);
  s.mounted = false;
  s.usable = false;
  s.detach = nullptr;
  return Set(s, r == CARD_RESULT_WRONGDEVICE ? CARD_RESULT_WRONGDEVICE : r);
}

s32 CARDCheck(s32 chan) {
  // Stays null unless Commit takes the card out, so the early returns below have no callback to
  // lose.
  CARDCallback detach = nullptr;
  s32 r;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    r = Present(chan);
    if (r != CARD_RESULT_READY) return ValidChan(chan) ? Set(L().slots[chan], r) : r;
    Slot& s = L().slots[chan];
    if (!s.mounted) return Set(s, CARD_RESULT_NOCARD);
    if (s.fault == PlatCardFault::Broken) return Set(s, CARD_RESULT_BROKEN);
    std::vector<u8> copy = s.img;
    r = PlatCardValidateImage(copy, true);
    // Writes only if there is something to write: the check altered the copy, or insertion had
    // restored a damaged copy in memory only. A sound card leaves its file alone.
    if (r == CARD_RESULT_READY && (copy != s.img || s.needsWrite)) {
      if (copy != s.img) Log(chan, "the check freed blocks that no file owns");
      r = Commit(chan, copy, &detach);
      if (r == CARD_RESULT_READY && !s.path.empty()) Log(chan, s.path + " is mended");
    } else if (r != CARD_RESULT_READY) {
      Log(chan, "the card is broken; it is left as it is until it is formatted");
    }
    // A failed write counts too: the card stays unusable if the mend could not be stored.
    s.usable = r == CARD_RESULT_READY;
    Set(s, r);
  }
  Raise(detach, chan, CARD_RESULT_NOCARD);
  return r;
}

s32 CARDFormat(s32 chan) {
  CARDCallback detach = nullptr;
  s32 r;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    r = Present(chan);
    if (r != CARD_RESULT_READY) return ValidChan(chan) ? Set(L().slots[chan], r) : r;
    Slot& s = L().slots[chan];
    // A mount is enough here, sound or not, because formatting is how a broken card comes back
    // into use.
    if (!s.mounted) return Set(s, CARD_RESULT_NOCARD);
    std::vector<u8> next = PlatCardFormatImage(s.mbits, Now());
    r = Commit(chan, next, &detach);
    if (r == CARD_RESULT_READY) {
      // A new format cures the simulated damage; other faults stay set.
      if (s.fault == PlatCardFault::Broken) s.fault = PlatCardFault::None;
      s.usable = true;
    }
    Set(s, r);
  }
  Raise(detach, chan, CARD_RESULT_NOCARD);
  return r;
}

s32 CARDFreeBlocks(s32 chan, s32* bytesNotUsed, s32* filesNotUsed) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  s32 r;
  Slot* slot = UsableSlot(chan, &r);
  if (!slot) return r;
  Slot& s = *slot;
  s32 blocks = 0, files = 0;
  // With the Full fault both counts stay 0, matching CARDCreate, which then refuses for lack of
  // space.
  if (s.fault != PlatCardFault::Full) {
    for (u32 b = 0; b < UserBlocks(s.img); ++b)
      if (MapGet(s.img, b) == 0) ++blocks;
    for (s32 i = 0; i < CARD_MAX_FILE; ++i)
      if (!Used(s, i)) ++files;
  }
  if (bytesNotUsed) *bytesNotUsed = blocks * s32(CARD_SECTOR_SIZE);
  if (filesNotUsed) *filesNotUsed = files;
  return Set(s, CARD_RESULT_READY);
}

// ---------------------------------------------------------------------------
// [SECTION] file calls
// ---------------------------------------------------------------------------
s32 CARDGetStatus(s32 chan, s32 fileNo, CARDStat* stat) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  s32 r;
  Slot* slot = UsableSlot(chan, &r);
  if (!slot) return r;
  Slot& s = *slot;
  // A null stat is answered the same way as a missing file.
  if (!Used(s, fileNo) || !stat) return Set(s, CARD_RESULT_NOFILE);
  const u8* e = Dirent(s.img, fileNo);
  std::memset(stat, 0, sizeof *stat);
  // The whole name field is copied, so a name of CARD_FILENAME_MAX characters brings no
  // terminating zero with it.
  std::memcpy(stat->fileName, e + kDeName, CARD_FILENAME_MAX);
  stat->length = plat::be16(e + kDeLength) * CARD_SECTOR_SIZE;
  stat->time = plat::be32(e + kDeTime);
  std::memcpy(stat->gameName, e + kDeGame, 4);
  std::memcpy(stat->company, e + kDeCompany, 2);
  stat->bannerFormat = e[kDeBanner];
  stat->permission = e[kDePermission];
  stat->iconAddr = plat::be32(e + kDeIconAddr);
  stat->iconFormat = plat::be16(e + kDeIconFormat);
  stat->iconSpeed = plat::be16(e + kDeIconSpeed);
  stat->commentAddr = plat::be32(e + kDeCommentAddr);
  // Has to come last: the offsets are worked out from the banner, icon and speed fields filled
  // above.
  FillOffsets(stat);
  return Set(s, CARD_RESULT_READY);
}

s32 CARDSetStatus(s32 chan, s32 fileNo, CARDStat* stat) {
  CARDCallback detach = nullptr;
  s32 r;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    Slot* slot = UsableSlot(chan, &r);
    if (!slot) return r;
    Slot& s = *slot;
    if (!Used(s, fileNo) || !stat) return Set(s, CARD_RESULT_NOFILE);
    std::vector<u8> next = s.img;
    u8* e = Dirent(next, fileNo);
    // Only the banner, icon and comment fields are taken from stat. Its name, length, permission
    // and time are ignored, and the entry's time becomes the current one.
    e[kDeBanner] = stat->bannerFormat;
    plat::put_be32(e + kDeIconAddr, stat->iconAddr);
    plat::put_be16(e + kDeIconFormat, stat->iconFormat);
    plat::put_be16(e + kDeIconSpeed, stat->iconSpeed);
    plat::put_be32(e + kDeCommentAddr, stat->commentAddr);
    plat::put_be32(e + kDeTime, Now());
    r = Set(s, Commit(chan, next, &detach));
  }
  Raise(detach, chan, CARD_RESULT_NOCARD);
  return r;
}

s32 CARDOpen(s32 chan, const char* fileName, CARDFileInfo* fileInfo) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  s32 r;
  Slot* slot = UsableSlot(chan, &r);
  if (!slot) return r;
  Slot& s = *slot;
  if (!fileName || !fileInfo) return Set(s, CARD_RESULT_FATAL_ERROR);
  // A name of exactly CARD_FILENAME_MAX characters is allowed.
  if (std::strlen(fileName) > size_t(CARD_FILENAME_MAX)) return Set(s, CARD_RESULT_NAMETOOLONG);
  s32 n = FindOwn(s, fileName);
  if (n < 0) return Set(s, CARD_RESULT_NOFILE);
  FillInfo(fileInfo, chan, n, Dirent(s.img, n));
  return Set(s, CARD_RESULT_READY);
}

s32 CARDFastOpen(s32 chan, s32 fileNo, CARDFileInfo* fileInfo) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  s32 r;
  Slot* slot = UsableSlot(chan, &r);
  if (!slot) return r;
  Slot& s = *slot;
  if (!fileInfo) return Set(s, CARD_RESULT_FATAL_ERROR);
  if (!Used(s, fileNo)) return Set(s, CARD_RESULT_NOFILE);
  const u8* e = Dirent(s.img, fileNo);
  // Opening by number can reach another game's file, but only if that file carries the public
  // permission bit. CARDOpen finds none but the current game's files.
  if (!OwnGame(e) && !(e[kDePermission] & kPermPublic)) return Set(s, CARD_RESULT_NOPERM);
  FillInfo(fileInfo, chan, fileNo, e);
  return Set(s, CARD_RESULT_READY);
}

s32 CARDCreate(s32 chan, const char* fileName, u32 size, CARDFileInfo* fileInfo) {
  CARDCallback detach = nullptr;
  s32 r;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    Slot* slot = UsableSlot(chan, &r);
    if (!slot) return r;
    Slot& s = *slot;
    if (!fileName || !fileInfo) return Set(s, CARD_RESULT_FATAL_ERROR);
    size_t nameLen = std::strlen(fileName);
    if (nameLen > size_t(CARD_FILENAME_MAX)) return Set(s, CARD_RESULT_NAMETOOLONG);
    if (nameLen == 0) return Set(s, CARD_RESULT_NOENT);
    // Files are made of whole sectors, so an empty or uneven size is refused.
    if (size == 0 || size % CARD_SECTOR_SIZE) return Set(s, CARD_RESULT_FATAL_ERROR);
    // Tested before space, so an existing name is reported as such even on a full card. Another
    // game's file of the same name does not count.
    if (FindOwn(s, fileName) >= 0) return Set(s, CARD_RESULT_EXIST);
    if (s.fault == PlatCardFault::Full) return Set(s, CARD_RESULT_INSSPACE);
    s32 slotNo = -1;
    for (s32 i = 0; i < CARD_MAX_FILE && slotNo < 0; ++i)
      if (!Used(s, i)) slotNo = i;
    if (slotNo < 0) return Set(s, CARD_RESULT_NOENT);
    u32 need = size / CARD_SECTOR_SIZE;
    std::vector<u32> blocks;
    // Takes the lowest free blocks, which need not lie together, and stops once there are enough.
    for (u32 b = 0; b < UserBlocks(s.img) && blocks.size() < need; ++b)
      if (MapGet(s.img, b) == 0) blocks.push_back(b);
    // Nothing has been changed up to here, so each refusal above leaves the card as it was.
    if (blocks.size() < need) return Set(s, CARD_RESULT_INSSPACE);
    std::vector<u8> next = s.img;
    for (size_t i = 0; i < blocks.size(); ++i) {
      // Links each block to the next by index plus one. Blocks 4, 7 and 9 give map entries 8, 10
      // and 0xFFFF, the last marking the end.
      MapSet(next, blocks[i], i + 1 < blocks.size() ? u16(blocks[i + 1] + 1) : u16(0xFFFF));
      // Freed blocks keep their old contents, so they are cleared here; a new file reads as zeros.
      std::memset(Block(next, blocks[i]), 0, CARD_SECTOR_SIZE);
    }
    u8* e = Dirent(next, slotNo);
    // Clearing the entry first pads the name with zeros, since only nameLen bytes are copied
    // below, and removes the 0xFF that marked it free.
    std::memset(e, 0, CARD_IMAGE_DIRENT_SIZE);
    std::memcpy(e + kDeGame, L().game, 4);
    std::memcpy(e + kDeCompany, L().company, 2);
    std::memcpy(e + kDeName, fileName, nameLen);
    plat::put_be32(e + kDeTime, Now());
    // All ones means no icon data yet, which FillOffsets tests for; CARDSetStatus fills in the
    // real address later.
    plat::put_be32(e + kDeIconAddr, 0xFFFFFFFFu);
    plat::put_be32(e + kDeCommentAddr, 0xFFFFFFFFu);
    plat::put_be16(e + kDeStart, u16(blocks[0]));
    plat::put_be16(e + kDeLength, u16(need));
    r = Commit(chan, next, &detach);
    // Read from the slot's image, because after Commit's swap next holds the image from before the
    // file existed.
    if (r == CARD_RESULT_READY) FillInfo(fileInfo, chan, slotNo, Dirent(s.img, slotNo));
    Set(s, r);
  }
  Raise(detach, chan, CARD_RESULT_NOCARD);
  return r;
}

s32 CARDDelete(s32 chan, const char* fileName) {
  CARDCallback detach = nullptr;
  s32 r;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    Slot* slot = UsableSlot(chan, &r);
    if (!slot) return r;
    Slot& s = *slot;
    // A null name is treated as a file that was not found.
    s32 n = fileName ? FindOwn(s, fileName) : -1;
    if (n < 0) return Set(s, CARD_RESULT_NOFILE);
    r = Set(s, DeleteEntry(chan, n, &detach));
  }
  Raise(detach, chan, CARD_RESULT_NOCARD);
  return r;
}

s32 CARDFastDelete(s32 chan, s32 fileNo) {
  CARDCallback detach = nullptr;
  s32 r;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    Slot* slot = UsableSlot(chan, &r);
    if (!slot) return r;
    Slot& s = *slot;
    if (!Used(s, fileNo)) return Set(s, CARD_RESULT_NOFILE);
    const u8* e = Dirent(s.img, fileNo);
    // Deleting by number follows the same rule as CARDFastOpen: the file is the game's own or is
    // public.
    if (!OwnGame(e) && !(e[kDePermission] & kPermPublic)) return Set(s, CARD_RESULT_NOPERM);
    r = Set(s, DeleteEntry(chan, fileNo, &detach));
  }
  Raise(detach, chan, CARD_RESULT_NOCARD);
  return r;
}

namespace {

// Checks an open file's record and a transfer's range against the card.
s32 CheckTransfer(CARDFileInfo* fi, s32 length, s32 offset, u32 unit, u8** entry) {
  // Records nothing on the slot itself; CARDRead and CARDWrite do that when the channel is valid.
  // On success *entry points into the slot's current image.
  if (!fi) return CARD_RESULT_FATAL_ERROR;
  s32 r = Usable(fi->chan);
  if (r != CARD_RESULT_READY) return r;
  Slot& s = L().slots[fi->chan];
  if (!Used(s, fi->fileNo)) return CARD_RESULT_NOFILE;
  // Negative values are refused first, so the casts to unsigned cannot turn them into large
  // numbers.
  if (length < 0 || offset < 0 || u32(length) % unit || u32(offset) % unit) return CARD_RESULT_FATAL_ERROR;
  u8* e = Dirent(s.img, fi->fileNo);
  s64 fileLen = s64(plat::be16(e + kDeLength)) * CARD_SECTOR_SIZE;
  // Added in 64 bits so that a large offset plus length cannot overflow. A transfer may end
  // exactly at the end of the file.
  if (s64(offset) + length > fileLen) return CARD_RESULT_LIMIT;
  *entry = e;
  return CARD_RESULT_READY;
}

}  // namespace

s32 CARDRead(CARDFileInfo* fileInfo, void* addr, s32 length, s32 offset) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  u8* e = nullptr;
  s32 r = CheckTransfer(fileInfo, length, offset, CARD_READ_SIZE, &e);
  if (r != CARD_RESULT_READY) return fileInfo && ValidChan(fileInfo->chan) ? Set(L().slots[fileInfo->chan], r) : r;
  Slot& s = L().slots[fileInfo->chan];
  // Only transfers that passed the check are journaled.
  Journal(s, "read", offset, length);
  u8* out = static_cast<u8*>(addr);
  s32 done = 0;
  while (done < length) {
    u32 pos = u32(offset + done);
    u32 in = pos % CARD_SECTOR_SIZE;
    // Copies at most up to the end of the current sector, because the next part of the file can
    // lie in a distant block. A one-sector read from the middle of the first sector takes half
    // from the first block and half from the second.
    u32 n = CARD_SECTOR_SIZE - in;
    if (n > u32(length - done)) n = u32(length - done);
    std::memcpy(out + done, Block(s.img, NthBlock(s.img, e, pos / CARD_SECTOR_SIZE)) + in, n);
    done += s32(n);
  }
  return Set(s, CARD_RESULT_READY);
}

s32 CARDWrite(CARDFileInfo* fileInfo, const void* addr, s32 length, s32 offset) {
  CARDCallback detach = nullptr;
  s32 r;
  // A null fileInfo gives -1, which ValidChan rejects below, so no slot is touched for it.
  s32 chan = fileInfo ? fileInfo->chan : -1;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    u8* e = nullptr;
    r = CheckTransfer(fileInfo, length, offset, CARD_SECTOR_SIZE, &e);
    if (r != CARD_RESULT_READY) return ValidChan(chan) ? Set(L().slots[chan], r) : r;
    Slot& s = L().slots[chan];
    // Noted before Commit, so a write that then fails still appears in the journal.
    Journal(s, "write", offset, length);
    std::vector<u8> next = s.img;
    // The entry is looked up again in the copy, since e points into the slot's image, which must
    // not change before Commit.
    u8* ne = Dirent(next, fileInfo->fileNo);
    const u8* in = static_cast<const u8*>(addr);
    // CheckTransfer has made offset and length whole sectors, so each step replaces one full
    // block. The file's length never grows here.
    for (s32 done = 0; done < length; done += s32(CARD_SECTOR_SIZE))
      std::memcpy(Block(next, NthBlock(next, ne, u32(offset + done) / CARD_SECTOR_SIZE)), in + done,
                  CARD_SECTOR_SIZE);
    plat::put_be32(ne + kDeTime, Now());
    r = Set(s, Commit(chan, next, &detach));
  }
  Raise(detach, chan, CARD_RESULT_NOCARD);
  return r;
}

// Nothing has to be flushed, since each write was already committed. The record is set to -1, so
// using it again finds no card, and closing it twice gives no file.
s32 CARDClose(CARDFileInfo* fileInfo) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  if (!fileInfo || !ValidChan(fileInfo->chan)) return CARD_RESULT_NOFILE;
  s32 chan = fileInfo->chan;
  fileInfo->chan = -1;
  fileInfo->fileNo = -1;
  return Set(L().slots[chan], CARD_RESULT_READY);
}

// Reports the last result recorded for the channel and leaves it in place, so it can be asked
// repeatedly.
s32 CARDGetResultCode(s32 chan) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  return ValidChan(chan) ? L().slots[chan].result : CARD_RESULT_NOCARD;
}

// ---------------------------------------------------------------------------
// [SECTION] asynchronous forms
// ---------------------------------------------------------------------------
// The work completes inside the call. A missing card or another device is
// reported at the call; every other outcome comes through the result code and
// the callback.
namespace {
// Takes the result of work already done. For a missing card or wrong device the callback is not
// raised; for any other result, errors included, the caller sees ready and the callback receives
// the real result.
s32 Async(s32 chan, s32 r, CARDCallback cb) {
  if (r == CARD_RESULT_NOCARD || r == CARD_RESULT_WRONGDEVICE) return r;
  Raise(cb, chan, r);
  return CARD_RESULT_READY;
}
}  // namespace

// A broken card therefore reaches the caller through attachCallback, while the call itself returns
// ready.
s32 CARDMountAsync(s32 chan, void* workArea, CARDCallback detachCallback, CARDCallback attachCallback) {
  return Async(chan, CARDMount(chan, workArea, detachCallback), attachCallback);
}
s32 CARDCheckAsync(s32 chan, CARDCallback callback) {
  s32 r = CARDCheck(chan);
  // A broken card is returned directly and the callback is not raised, unlike in the other
  // asynchronous forms.
  if (r == CARD_RESULT_BROKEN) return r;
  return Async(chan, r, callback);
}
s32 CARDFormatAsync(s32 chan, CARDCallback callback) { return Async(chan, CARDFormat(chan), callback); }
s32 CARDSetStatusAsync(s32 chan, s32 fileNo, CARDStat* stat, CARDCallback callback) {
  return Async(chan, CARDSetStatus(chan, fileNo, stat), callback);
}
s32 CARDCreateAsync(s32 chan, const char* fileName, u32 size, CARDFileInfo* fileInfo, CARDCallback callback) {
  return Async(chan, CARDCreate(chan, fileName, size, fileInfo), callback);
}
s32 CARDDeleteAsync(s32 chan, const char* fileName, CARDCallback callback) {
  return Async(chan, CARDDelete(chan, fileName), callback);
}
s32 CARDFastDeleteAsync(s32 chan, s32 fileNo, CARDCallback callback) {
  return Async(chan, CARDFastDelete(chan, fileNo), callback);
}
s32 CARDReadAsync(CARDFileInfo* fileInfo, void* addr, s32 length, s32 offset, CARDCallback callback) {
  // With a null fileInfo the callback gets channel -1 and the fatal error.
  s32 chan = fileInfo ? fileInfo->chan : -1;
  return Async(chan, CARDRead(fileInfo, addr, length, offset), callback);
}
s32 CARDWriteAsync(CARDFileInfo* fileInfo, const void* addr, s32 length, s32 offset, CARDCallback callback) {
  s32 chan = fileInfo ? fileInfo->chan : -1;
  return Async(chan, CARDWrite(fileInfo, addr, length, offset), callback);
}

// ---------------------------------------------------------------------------
// [SECTION] host control
// ---------------------------------------------------------------------------
void PlatCardSetGameCode(const char* gameName4, const char* company2) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  // Copies exactly four and two bytes, so the codes need no terminating zero. The new codes apply
  // from the next lookup on; files stored under the old ones no longer count as the game's own.
  std::memcpy(L().game, gameName4, 4);
  std::memcpy(L().company, company2, 2);
}

namespace {

// Puts an image in a slot and tells what its check at insertion found.
void Insert(s32 chan, Examined e, std::vector<u8> raw, const std::string& path, s32 mbits, bool readOnly) {
  // Leaves the mount state and detach callback alone, so the callers eject the old card first. raw
  // holds the bytes as read, e the image to use.
  Slot& s = L().slots[chan];
  s.path = path;
  s.img = std::move(e.img);
  s.mbits = mbits;
  s.readOnly = readOnly;
  // A broken image does not set this: it has no good copy to write back and changes only by a
  // format.
  s.needsWrite = e.restored;
  s.damaged.clear();
  // Kept only for a card with a file, where the first write would otherwise replace the damaged
  // original.
  if ((e.restored || e.broken) && !path.empty()) s.damaged = std::move(raw);
  s.fault = PlatCardFault::None;
  s.present = true;
  s.journal.clear();
  const std::string name = path.empty() ? std::string("the card") : path;
  if (e.restored)
    Log(chan, name + ": copy " + std::to_string(e.badCopy) + " of the system blocks is damaged; restored from copy " +
                  std::to_string(1 - e.badCopy) + (path.empty() ? "" : " (written at the card check, the damaged file kept)"));
  if (e.broken)
    Log(chan, name + ": both copies of the system blocks are damaged: the card is broken and is written only if formatted");
}

}  // namespace

void PlatCardInsertMemory(s32 chan, s32 sizeMbits) {
  if (!ValidChan(chan)) return;
  // Ejecting first raises the detach callback of a mounted card, even when the slot gets a new one
  // straight away.
  PlatCardEject(chan);
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  if (!ValidSize(sizeMbits)) sizeMbits = 16;
  Insert(chan, Examine(PlatCardFormatImage(sizeMbits, Now())), {}, "", sizeMbits, false);
}

bool PlatCardInsertImage(s32 chan, std::vector<u8> image, std::string* why) {
  std::string reason;
  // Points why at a local string, so the code below can write a reason without testing for null.
  if (!why) why = &reason;
  if (!ValidChan(chan)) {
    *why = "no such slot";
    return false;
  }
  // The old card is out from here on, even if the new image is refused below.
  PlatCardEject(chan);
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  s32 mbits = 16;
  const bool two = image.size() >= 2 * CARD_SECTOR_SIZE + CARD_IMAGE_HEADER_SIZE;
  if (image.size() < CARD_IMAGE_HEADER_SIZE) {
    *why = "not a card image (" + std::to_string(image.size()) + " bytes)";
    return false;
  }
  size_t want = ExpectedSize(image.data(), two ? image.data() + 2 * CARD_SECTOR_SIZE : nullptr, image.size(), &mbits, why);
  if (want == 0) return false;
  if (want != image.size()) {
    *why = "wrong size for a card image: " + std::to_string(image.size()) + " bytes where its header states " +
           std::to_string(want);
    return false;
  }
  // Examine gets its own copy of the image. The raw bytes are passed empty because there is no
  // file whose damaged original would need keeping.
  Insert(chan, Examine(image), {}, "", mbits, false);
  return true;
}

bool PlatCardInsertFile(s32 chan, const char* path, s32 sizeMbits, std::string* why) {
  std::string reason;
  if (!why) why = &reason;
  if (!ValidChan(chan)) {
    *why = "no such slot";
    return false;
  }
  if (!path || !*path) {
    *why = "no file name";
    return false;
  }
  PlatCardEject(chan);
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  std::string target;
  if (!ResolvePath(path, &target, why)) return false;
  std::vector<u8> raw;
  // The requested size matters only for a new file; for an existing one ReadImageFile replaces it
  // with the size found there.
  s32 mbits = ValidSize(sizeMbits) ? sizeMbits : 16;
  if (access(target.c_str(), F_OK) != 0) {
    // A missing file becomes a freshly formatted card, written at once so that the slot never
    // refers to a file that does not exist.
    raw = PlatCardFormatImage(mbits, Now());
    if (!WriteAtomically(target, raw)) {
      *why = "cannot create a card image in " + FolderOf(target) + ": " + Errno();
      return false;
    }
    Log(chan, target + ": a new formatted card");
  } else if (!ReadImageFile(target, &raw, &mbits, why)) {
    return false;
  }
  // Changes are written through a temporary file in the same folder. A file
  // without write permission stays unwritten even for a user who could.
  struct stat st;
  const bool fileReadOnly =
      access(target.c_str(), W_OK) != 0 || (stat(target.c_str(), &st) == 0 && (st.st_mode & 0222) == 0);
  const bool readOnly = fileReadOnly || access(FolderOf(target).c_str(), W_OK) != 0;
  // Examine may repair its copy in place, while Insert also needs the bytes as they were read.
  std::vector<u8> copy = raw;
  Insert(chan, Examine(std::move(copy)), std::move(raw), target, mbits, readOnly);
  if (readOnly)
    Log(chan, target + (fileReadOnly ? " is read-only" : "'s folder is read-only") +
                  ": the game sees a card it cannot write");
  return true;
}

void PlatCardSetLogFunc(PlatCardLogFunc func) {
  std::lock_guard<std::recursive_mutex> g(L().m);
  L().log = func;
}

// Does nothing visible on an empty slot, and raises a callback only if the card was mounted. The
// slot keeps its old image until the next insertion.
void PlatCardEject(s32 chan) {
  if (!ValidChan(chan)) return;
  CARDCallback cb;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::recursive_mutex> g(L().m);
    cb = Detach(L().slots[chan]);
  }
  Raise(cb, chan, CARD_RESULT_NOCARD);
}

void PlatCardSetFault(s32 chan, PlatCardFault fault) {
  if (!ValidChan(chan)) return;
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  // Takes effect at the next call that looks at it; a mounted card stays mounted. Inserting a card
  // clears the fault.
  L().slots[chan].fault = fault;
}

// Returns a copy of the card in memory, which can differ from the file while a restored image
// still waits for CARDCheck. An ejected card gives an empty vector.
std::vector<u8> PlatCardImage(s32 chan) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  if (!ValidChan(chan) || !L().slots[chan].present) return {};
  return L().slots[chan].img;
}

// The journal outlives an eject, so it can still be read after a card was pulled; the next
// insertion clears it.
std::vector<std::string> PlatCardJournal(s32 chan) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  if (!ValidChan(chan)) return {};
  return {L().slots[chan].journal.begin(), L().slots[chan].journal.end()};
}

void PlatCardClearJournal(s32 chan) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::recursive_mutex> g(L().m);
  if (ValidChan(chan)) L().slots[chan].journal.clear();
}
