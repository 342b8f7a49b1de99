/*
 * Carries out script lines that load banks and play patches, streams, event-module classes and
 * speech through the engine's sound calls. Check tests the words of a line, Apply copies it into a
 * queue under a lock, and SndDeviceProcess takes the whole queue once a frame and hands the lines
 * in order to Run. What Run loads or creates is kept by name in a Device, so that later lines can
 * refer to it. Run indexes and converts words without testing them again, so the two must agree on
 * every form of line. SndDeviceShutdown gives back what the Device holds.
 */
#include "Source/NGC/sound/snddevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/speech/Speech.h"
#include "Source/Common/speech/spchdata.h"
#include "platform/hostalloc.h"
#include "platform/script.h"

namespace {

constexpr s16 kRaceSystemId = 0x13A1;
constexpr u32 kStreamBytes = 65536;
// Audio-RAM heaps of the sound layer the device loads into: patch banks into
// the one no slot uses, event-module banks beside the event-module system.
constexpr u32 kPatchBankHeap = 8;
constexpr u32 kAemsBankHeap = 1;

using Words = std::vector<std::string>;

// Guards g_due only; g_dev is used without it and so belongs to the thread that runs
// SndDeviceProcess and SndDeviceShutdown.
std::mutex g_lock;
std::vector<Words>* g_due = nullptr;  // host memory

struct Device {
  bool tried = false;
  ResFileT* nsound = nullptr;
  std::map<std::string, SndBankInfo_t*> banks;
  std::map<std::string, SndAemsBankInfo_t*> aemsBanks;
  std::map<std::string, std::pair<SndStreamInfo_t*, ResFileT*>> streams;
  std::map<std::string, ResFileT*> files;
  std::map<std::string, Vorm::Class*> objects;
  std::map<std::string, s32> sounds;
  std::map<std::string, StreamFile_t> descs;  // queued requests read them
};
Device* g_dev = nullptr;  // host memory

// Base 0 lets a script write decimal, 0x hexadecimal or octal with a leading 0, so 010 is 8.
// Anything left after the digits fails the word, and out may be null when only the test matters.
bool Number(const std::string& w, long lo, long hi, long* out) {
  if (w.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  if (out) *out = v;
  return true;
}

bool Check(const Words& a, std::string* error) {
  // Returning false lets a rule be written as "condition || bad(text)", which sets the message
  // only when the condition fails.
  auto bad = [&](const char* why) {
    *error = std::string("snd ") + (a.empty() ? "" : a[0]) + ": " + why;
    return false;
  };
  if (a.empty()) return bad("a word is needed (init, bank, patch, stream, class, member, release, speech, play)");
  const std::string& w = a[0];
  // With no words left from that position the loop does not run and the result is true, which is
  // what makes the trailing words optional.
  auto numbers = [&](size_t from, long lo, long hi) {
    for (size_t i = from; i < a.size(); ++i)
      if (!Number(a[i], lo, hi, nullptr)) return false;
    return true;
  };
  if (w == "init") return a.size() == 1 || bad("takes nothing");
  if (w == "bank") return (a.size() == 3 && numbers(2, 0, 65535)) || bad("bank NAME RES");
  if (w == "patch") {
    // Four fixed words followed by pairs always make an even count, so an option without its value
    // is caught here.
    if (a.size() < 4 || a.size() % 2 != 0 || !Number(a[3], 0, 65535, nullptr)) return bad("patch SOUND BANK INDEX [vol V] [key K]");
    for (size_t i = 4; i < a.size(); i += 2)
      if ((a[i] != "vol" && a[i] != "key") || !Number(a[i + 1], 0, 127, nullptr)) return bad("options are vol V and key K (0..127)");
    return true;
  }
  if (w == "stream") {
    // Without this test a fade lacking its time would pass below as a file named "fade" with a
    // resource number.
    if (a.size() == 4 && a[2] == "fade" ) return bad("stream NAME fade V MS");
    if (a.size() == 5 && a[2] == "fade" && Number(a[3], 0, 127, nullptr) && Number(a[4], 0, 600000, nullptr)) return true;
    if (a.size() == 4 && a[2] == "vol" && Number(a[3], 0, 127, nullptr)) return true;
    if (a.size() == 3 && a[2] == "purge") return true;
    // Excluding "vol" keeps a volume outside 0 to 127 from being taken as a resource of a file
    // with that name.
    if (a.size() == 4 && a[2] != "vol" && Number(a[3], 0, 65535, nullptr)) return true;
    return bad("stream NAME FILE RES | NAME fade V MS | NAME vol V | NAME purge");
  }
  // The range spans both signed and unsigned 32-bit values, so -1 and 0xFFFFFFFF are both
  // accepted; Run turns them into the same word.
  if (w == "class") return (a.size() >= 3 && a.size() <= 19 && numbers(3, -2147483648L, 4294967295L)) || bad("class NAME CLASS [WORD ...] (at most 16 words)");
  if (w == "member") return (a.size() >= 2 && a.size() <= 18 && numbers(2, -2147483648L, 4294967295L)) || bad("member NAME [WORD ...]");
  if (w == "release") return a.size() == 2 || bad("release NAME");
  if (w == "speech") return (a.size() >= 2 && a.size() <= 11 && numbers(1, -2147483648L, 4294967295L) && Number(a[1], 0, 65535, nullptr)) || bad("speech EVENT [PARM ...] (at most 9)");
  if (w == "play") return (a.size() == 1 || (a.size() == 2 && numbers(1, 0, 7))) || bad("play [CHANNEL]");
  return bad("unknown word");
}

void Apply(const Words& a) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> l(g_lock);
  // Made on demand in host memory, so a line that arrives after a shutdown simply starts a new
  // queue.
  if (!g_due) g_due = new std::vector<Words>();
  g_due->push_back(a);
}

// The sound layer starts the library, the event-module system and race
// speech; the device only plays.
void Start(Device& d) {
  // While sound is disabled the attempt is not marked as made, so a later line tries again. Once
  // it is marked, a failed open is final and Run drops every following line.
  if (d.tried || !SndEnabled()) return;
  d.tried = true;
  d.nsound = ResOpenDevice("nsound.dat", FILE_DEVICE_DEFAULT);
  if (!d.nsound) {
    std::fprintf(stderr, "snd: nsound.dat does not open\n");
    return;
  }
}

ResFileT* FileNamed(Device& d, const std::string& name) {
  auto it = d.files.find(name);
  if (it != d.files.end()) return it->second;
  ResFileT* f = ResOpenDevice(name.c_str(), FILE_DEVICE_DEFAULT);
  // Only a successful open is remembered, so a name that failed is tried again by the next line
  // that uses it.
  if (f) d.files[name] = f;
  return f;
}

long Num(const std::string& w) { return std::strtol(w.c_str(), nullptr, 0); }

void Run(Device& d, const Words& a) {
  const std::string& w = a[0];
  Start(d);
  if (!SndEnabled() || !d.nsound) return;
  if (w == "bank") {
    const u32 res = u32(Num(a[2]));
    u8 tag[4] = {};
    // The first four bytes choose the loader. The whole resource is read to get them, and one
    // shorter than four bytes keeps a zero tag and goes to the event-module loader.
    if (ResGetSize(d.nsound, res) >= 4) {
      std::vector<u8> head(ResGetSize(d.nsound, res));
      ResCopyToBuffer(d.nsound, res, head.data());
      std::memcpy(tag, head.data(), 4);
    }
    if (std::memcmp(tag, "BNKb", 4) == 0) {
      SndBankInfo_t* b = nullptr;
      SndALoadBank(d.nsound, &b, res, kPatchBankHeap, nullptr);
      if (b) d.banks[a[1]] = b;
    } else if (SndAemsBankInfo_t* b = SndAemsLoadBank(d.nsound, res, kAemsBankHeap)) {
      d.aemsBanks[a[1]] = b;
    }
    return;
  }
  if (w == "patch") {
    auto b = d.banks.find(a[2]);
    if (b == d.banks.end()) {
      std::fprintf(stderr, "snd: no bank named %s\n", a[2].c_str());
      return;
    }
    SNDPLAYOPTS o;
    SndFillPatchOpts(&o);
    for (size_t i = 4; i + 1 < a.size(); i += 2) {
      if (a[i] == "vol") o.vol = s8(Num(a[i + 1]));
      if (a[i] == "key") o.keynum = s8(Num(a[i + 1]));
    }
    const s32 h = SndPlayPatch(b->second, s32(Num(a[3])), &o);
    if (h < 0) std::fprintf(stderr, "snd: patch %s of %s not played (%d)\n", a[3].c_str(), a[2].c_str(), h);
    d.sounds[a[1]] = h;
    return;
  }
  if (w == "stream") {
    auto it = d.streams.find(a[1]);
    const bool control = a[2] == "fade" || a[2] == "vol" || a[2] == "purge";
    if (control) {
      if (it == d.streams.end()) {
        std::fprintf(stderr, "snd: no stream named %s\n", a[1].c_str());
        return;
      }
      // The script gives the volume before the time but the call takes the time first: "fade 0
      // 500" passes 500, then 0.
      if (a[2] == "fade") SndStreamAutoVol(it->second.first, s32(Num(a[4])), s32(Num(a[3])));
      if (a[2] == "vol") SndStreamSetVol(it->second.first, s32(Num(a[3])));
      if (a[2] == "purge") SndPurgeStream(it->second.first);
      return;
    }
    ResFileT* f = FileNamed(d, a[2]);
    if (!f) {
      std::fprintf(stderr, "snd: %s does not open\n", a[2].c_str());
      return;
    }
    // A stream is made only after its file has opened, and later files named on the same stream
    // are queued on it.
    if (it == d.streams.end()) {
      SndStreamInfo_t* s = SndCreateStream(kStreamBytes, 4, 45, 0);
      if (!s) return;
      it = d.streams.emplace(a[1], std::make_pair(s, f)).first;
    }
    // Map nodes do not move when others are added, so the address handed to the queue stays valid
    // until the Device is deleted.
    StreamFile_t& desc = d.descs[a[2] + "/" + a[3]];
    desc = {f, s32(Num(a[3]))};
    const s32 r = SndStreamQueueFile(it->second.first, &desc, 0, 0);
    if (r < 0) std::fprintf(stderr, "snd: %s %s not queued (%d)\n", a[2].c_str(), a[3].c_str(), r);
    return;
  }
  if (w == "class" || w == "member") {
    alignas(16) static s32 members[256];
    // The block is cleared and far larger than the 16 words a line can give, so members the line
    // leaves out read as zero.
    std::memset(members, 0, sizeof members);
    const size_t from = w == "class" ? 3 : 2;
    for (size_t i = from; i < a.size(); ++i) members[i - from] = s32(u32(std::strtoll(a[i].c_str(), nullptr, 0)));
    if (w == "member") {
      auto it = d.objects.find(a[1]);
      if (it == d.objects.end()) {
        std::fprintf(stderr, "snd: no class instance named %s\n", a[1].c_str());
        return;
      }
      // Creating, changing and releasing an instance are each done under the sound lock.
      SndAcquireLock();
      it->second->SetMemberData(members);
      SndReleaseLock();
      return;
    }
    if (d.objects.count(a[1])) {
      std::fprintf(stderr, "snd: a class instance named %s exists\n", a[1].c_str());
      return;
    }
    s16 id = 0;
    if (Vorm::System::FindClassId(a[2].c_str(), kRaceSystemId, &id) != 0) {
      std::fprintf(stderr, "snd: no class named %s\n", a[2].c_str());
      return;
    }
    // The handle stays with its instance's class; one per name is enough.
    static std::map<std::string, Vorm::ClassHandle>* handles = new std::map<std::string, Vorm::ClassHandle>();
    Vorm::ClassHandle& h = (*handles)[a[2]];
    Vorm::Class* c = nullptr;
    SndAcquireLock();
    // A handle set up by an earlier line can give an instance at once. If it does not, the handle
    // is set from the class name, system and id, and creation is tried once more.
    s32 r = Vorm::Class::CreateInstance(h, members, &c);
    if (r != 0 || !c) {
      r = h.Set({a[2].c_str(), kRaceSystemId, id});
      if (r == 0) r = Vorm::Class::CreateInstance(h, members, &c);
    }
    SndReleaseLock();
    if (c)
      d.objects[a[1]] = c;
    else
      std::fprintf(stderr, "snd: no instance of %s (%d)\n", a[2].c_str(), r);
    return;
  }
  if (w == "release") {
    auto it = d.objects.find(a[1]);
    if (it == d.objects.end()) return;
    SndAcquireLock();
    it->second->Release();
    SndReleaseLock();
    // Erasing the entry frees the name, since the class word refuses one that is still in the map.
    d.objects.erase(it);
    return;
  }
  if (w == "speech") {
    // The call takes nine parameters however many were given, so the rest stay zero and n carries
    // the real count: "speech 5 1 2" gives n = 2.
    s32 p[9] = {};
    const s32 n = s32(a.size()) - 2;
    for (s32 i = 0; i < n; ++i) p[i] = s32(u32(std::strtoll(a[size_t(i) + 2].c_str(), nullptr, 0)));
    if (!SpchIsActive()) return;
    gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, u16(Num(a[1]))), n, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    return;
  }
  if (w == "play" && SpchIsActive()) SPCH_Play(a.size() == 2 ? s32(Num(a[1])) : 0);
}

}  // namespace

void SndDeviceRegisterScript() { PlatScriptRegisterDevice("snd", PlatScriptDevice{Check, Apply}); }

void SndDeviceProcess() {
  // The device's own containers live in host memory; the facade allocates
  // from engine heaps by their ids.
  plat::HostAllocScope host;
  std::vector<Words> due;
  {
    std::lock_guard<std::mutex> l(g_lock);
    // Swapping keeps the lock short and lets Apply queue more lines while Run works; those wait
    // for the next call.
    if (g_due) due.swap(*g_due);
  }
  if (!due.empty() && !g_dev) g_dev = new Device();
  for (const Words& a : due) Run(*g_dev, a);
}

void SndDeviceShutdown() {
  plat::HostAllocScope host;
  if (g_dev) {
    Device& d = *g_dev;
    // Instances go first, then banks and streams, and the files are closed last because the
    // streams read from them. With sound disabled only the files are closed.
    if (SndEnabled()) {
      SndAcquireLock();
      for (auto& [name, c] : d.objects) c->Release();
      SndReleaseLock();
      for (auto& [name, b] : d.banks) SndUnloadBank(b);
      for (auto& [name, b] : d.aemsBanks) SndAemsUnloadBank(b);
      for (auto& [name, s] : d.streams) SndDestroyStream(s.first);
    }
    for (auto& [name, f] : d.files) ResClose(f);
    if (d.nsound) ResClose(d.nsound);
    delete g_dev;
    g_dev = nullptr;
  }
  std::lock_guard<std::mutex> l(g_lock);
  delete g_due;
  g_due = nullptr;
}
