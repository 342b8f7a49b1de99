// Host disc: a folder served through a prioritised read queue on the drive
// thread, with injectable drive states and read failures.
#include "platform/dvd.h"
#include "platform/hostalloc.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/interrupt.h"
#include "platform/os.h"

namespace {

// Serves file reads from a host folder as a disc drive would, one at a time and in priority order.
// DVDOpen stores a descriptor under an id, DVDReadAsyncPrio queues a read against it, and
// ServeNext does the read and makes the Completion that RunCompletion later runs. ServeNext is
// called by DriveThread under the real clock and by ServeOneForVirtualClock under the virtual one.
// Both work on one Drive behind its mutex, which is let go during file access. Injected states,
// holds and failure counts decide whether and how the next read is served.
constexpr size_t kLogCap = 4096;

struct OpenFile {
  int fd;
  std::string name;
};

struct Read {
  DVDFileInfo* fi;
  int fd;
  std::string name;
  u8* addr;
  s32 length;
  s32 offset;
  s32 prio;
  u64 seq;
  DVDCallback cb;
  // Set when DVDClose gives this read its own duplicate descriptor, which ServeNext then closes.
  // Otherwise the descriptor belongs to the file table.
  bool ownsFd;
};

struct Completion {
  DVDCallback cb;
  DVDFileInfo* fi;
  s32 result;
};

// Never destroyed: the drive thread outlives static destruction.
struct Drive {
  std::mutex m;
  std::condition_variable cv;
  std::string root = ".";
  std::map<u32, OpenFile> files;
  // Starts at 1 because a startAddr of 0 marks a closed file.
  u32 nextId = 1;
  std::deque<Read> queue;
  u64 seq = 0;
  s32 state = DVD_STATE_END;
  s32 failReads = 0;
  bool hold = false;
  s32 releaseBudget = 0;
  // Covers the time the lock is let go for a read, when the queue may be empty but the drive is
  // still busy.
  bool serving = false;
  std::atomic<s32> outstanding{0};  // queued + being served + completion not yet run
  std::deque<std::string> openLog;
  std::deque<PlatDvdReadRecord> readLog;
  bool threadStarted = false;
};

Drive& D() {
  static Drive* d = plat::HostNew<Drive>();
  return *d;
}

bool IsErrorState(s32 s) {
  return s == DVD_STATE_NO_DISK || s == DVD_STATE_COVER_OPEN || s == DVD_STATE_WRONG_DISK ||
         s == DVD_STATE_RETRY || s == DVD_STATE_FATAL_ERROR;
}

template <class T>
void Log(std::deque<T>& log, T v) {
  if (log.size() >= kLogCap) log.pop_front();
  log.push_back(std::move(v));
}

// Finds path under root matching name component by component, ignoring case.
bool Resolve(const std::string& root, const char* name, std::string* out) {
  std::string path = root;
  const char* p = name;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* e = std::strchr(p, '/');
    std::string comp = e ? std::string(p, size_t(e - p)) : std::string(p);
    p = e ? e : p + comp.size();
    // Dot components are refused, so a name cannot climb out of root with them.
    if (comp == "." || comp == "..") return false;
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    std::string found;
    while (dirent* de = readdir(dir)) {
      if (std::strcmp(de->d_name, comp.c_str()) == 0) {
        found = de->d_name;
        break;
      }
      // The first caseless match is only a fallback; the scan goes on because an exact match
      // further along wins.
      if (found.empty() && strcasecmp(de->d_name, comp.c_str()) == 0) found = de->d_name;
    }
    closedir(dir);
    if (found.empty()) return false;
    path += "/" + found;
  }
  *out = path;
  return true;
}

void RunCompletion(void* arg) {
  auto* c = static_cast<Completion*>(arg);
  if (c->cb) c->cb(c->result, c->fi);
  delete c;
  // Counted down after the callback, so PlatDvdWaitIdle keeps waiting while it runs. A callback
  // that queues another read takes the count from 1 to 2 and back to 1, never through 0.
  D().outstanding.fetch_sub(1);
}

bool Servable(Drive& d) {
  if (d.queue.empty() || IsErrorState(d.state)) return false;
  return !d.hold || d.releaseBudget > 0;
}

// Under the virtual clock the scheduler serves reads when it would otherwise
// move time (see ServeOneForVirtualClock); the drive thread only serves
// under the real clock.
bool DriveThreadMayServe(Drive& d) { return Servable(d) && PlatGetClockMode() != PlatClockMode::Virtual; }

// Serves the next read in drive order: the caller holds the drive lock, which
// is let go while the file is read. Returns the completion to deliver.
Completion* ServeNext(Drive& d, std::unique_lock<std::mutex>& l) {
  auto best = d.queue.begin();
  // The lowest prio number wins and seq breaks ties: of (prio 2, seq 5), (1, 7) and (1, 6), the
  // last is served.
  for (auto it = d.queue.begin(); it != d.queue.end(); ++it)
    if (it->prio < best->prio || (it->prio == best->prio && it->seq < best->seq)) best = it;
  Read r = *best;
  d.queue.erase(best);
  if (d.hold) --d.releaseBudget;
  d.serving = true;
  bool fail = false;
  // An injected failure is spent on the read chosen here, so failures follow serving order, not
  // request order.
  if (d.failReads > 0) {
    --d.failReads;
    fail = true;
  }
  Log(d.readLog, PlatDvdReadRecord{r.name, r.offset, r.length, r.prio});
  l.unlock();

  s32 result = r.length;
  if (fail || r.offset < 0 || r.length < 0) {
    result = DVD_RESULT_FATAL_ERROR;
  } else {
    s32 done = 0;
    while (done < r.length) {
      // pread may return fewer bytes than asked, so the loop carries on from done: 60 bytes of 100
      // leave a second call for 40.
      ssize_t n = pread(r.fd, r.addr + done, size_t(r.length - done), off_t(r.offset) + done);
      if (n < 0) {
        result = DVD_RESULT_FATAL_ERROR;
        break;
      }
      if (n == 0) {
        // Past the end of the file the buffer is zeroed and the result stays the full length: a
        // 32-byte read with 20 bytes left gives 12 zeros and a result of 32.
        std::memset(r.addr + done, 0, size_t(r.length - done));
        break;
      }
      done += s32(n);
    }
  }
  if (r.ownsFd) close(r.fd);
  l.lock();
  d.serving = false;
  return plat::HostNew<Completion>(r.cb, r.fi, result);
}

void DriveThread() {
  // The drive is host machinery: what it allocates is host memory.
  plat::HostAllocScope hostScope;
  Drive& d = D();
  for (;;) {
    plat::HostAllocScope hostScope;
    std::unique_lock<std::mutex> l(d.m);
    d.cv.wait(l, [&] { return DriveThreadMayServe(d); });
    Completion* done = ServeNext(d, l);
    l.unlock();
    // Raised with the lock released, since a callback may call DVD functions that take the same
    // non-recursive mutex.
    PlatRaiseInterrupt(RunCompletion, done);
  }
}

// The virtual clock's idle work: one read at a time, its completion run at
// the time the clock stands at, so reads take no virtual time and runs repeat
// whatever the host's speed.
bool ServeOneForVirtualClock(PlatInterruptHandler* handler, void** arg) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> l(d.m);
  if (PlatGetClockMode() != PlatClockMode::Virtual || !Servable(d)) return false;
  *handler = RunCompletion;
  *arg = ServeNext(d, l);
  return true;
}

}  // namespace

s32 DVDOpen(const char* fileName, DVDFileInfo* fileInfo) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  // Logged before any check, so failed opens appear too.
  Log(d.openLog, std::string(fileName ? fileName : ""));
  if (!fileName || !fileInfo) return 0;
  std::string path;
  if (!Resolve(d.root, fileName, &path)) return 0;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  u32 id = d.nextId++;
  d.files[id] = OpenFile{fd, fileName};
  // startAddr carries the table id, not a disc position; later calls find the descriptor through
  // it.
  fileInfo->startAddr = id;
  fileInfo->length = u32(st.st_size);
  fileInfo->callback = nullptr;
  return 1;
}

s32 DVDClose(DVDFileInfo* fileInfo) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  auto it = d.files.find(fileInfo->startAddr);
  if (it == d.files.end()) return 0;
  // A queued read of this file keeps the descriptor alive until served.
  for (auto& r : d.queue)
    if (r.fd == it->second.fd && !r.ownsFd) {
      r.fd = dup(r.fd);
      r.ownsFd = true;
    }
  close(it->second.fd);
  d.files.erase(it);
  // A second close or a later read then finds no entry and returns 0.
  fileInfo->startAddr = 0;
  return 1;
}

s32 DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32 prio) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  auto it = d.files.find(fileInfo->startAddr);
  // A file that is not open returns 0 with nothing queued, so the callback never runs.
  if (it == d.files.end()) return 0;
  if (!d.threadStarted) {
    d.threadStarted = true;
    std::thread(DriveThread).detach();
  }
  PlatSetIdleWork(ServeOneForVirtualClock);
  fileInfo->callback = callback;
  d.outstanding.fetch_add(1);
  d.queue.push_back(Read{fileInfo, it->second.fd, it->second.name, static_cast<u8*>(addr), length, offset, prio,
                         d.seq++, callback, false});
  d.cv.notify_all();
  return 1;
}

s32 DVDGetDriveStatus() {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  if (d.state != DVD_STATE_END) return d.state;
  return (d.serving || !d.queue.empty()) ? DVD_STATE_BUSY : DVD_STATE_END;
}

void DVDInit() {}

void PlatDvdSetRoot(const char* dir) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  d.root = (dir && *dir) ? dir : ".";
}
const std::string& PlatDvdGetRoot() { return D().root; }

void PlatDvdSetDriveState(s32 state) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  d.state = state;
  // An error state leaves queued reads in place; this wakes the drive thread to take them up once
  // the state allows it.
  d.cv.notify_all();
}

void PlatDvdFailReads(s32 n) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  d.failReads = n;
}

void PlatDvdHold(bool hold) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  d.hold = hold;
  // Unused releases are dropped either way, so a new hold starts with none.
  d.releaseBudget = 0;
  d.cv.notify_all();
}

void PlatDvdRelease(s32 n) {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  d.releaseBudget += n;
  d.cv.notify_all();
}

s32 PlatDvdQueuedReads() {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  return s32(d.queue.size());
}

void PlatDvdWaitIdle() {
  Drive& d = D();
  for (;;) {
    {
      plat::HostAllocScope hostScope;
      std::lock_guard<std::mutex> l(d.m);
      if (d.outstanding.load() == 0) return;
      // Also stops when every outstanding read is stuck in the queue by a hold or an error state.
      // With 3 outstanding and 2 queued, a completion is still due, so the loop goes on.
      if (!d.serving && !Servable(d) && s32(d.queue.size()) == d.outstanding.load()) return;
    }
    OSYieldThread();
  }
}

std::vector<std::string> PlatDvdOpenLog() {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  return {d.openLog.begin(), d.openLog.end()};
}
std::vector<PlatDvdReadRecord> PlatDvdReadLog() {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  return {d.readLog.begin(), d.readLog.end()};
}
void PlatDvdClearLogs() {
  Drive& d = D();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(d.m);
  d.openLog.clear();
  d.readLog.clear();
}
