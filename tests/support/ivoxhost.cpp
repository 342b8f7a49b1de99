// The recording host of the vector-UI runtime tests.
#include "ivoxhost.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxSavedInput.h"

// The slots are plain functions without a host argument, so they find the host here. It is set
// first in the constructor and cleared last in the destructor, because the runtime's shutdown
// still calls slots.
IvoxTestHost* IvoxTestHost::s_current = nullptr;

namespace {
constexpr u32 kHeapId = 0x40;
constexpr u32 kHeapSize = 8u << 20;
// Sizes of the blank blocks Complete makes for a movie without an image. FreeAnimation and
// FreeConstantTable expect the same sizes back.
constexpr u32 kMovieSize = 64;
constexpr u32 kConstantTableSize = 32;

std::string Hex(const void* p) {
  char b[32];
  std::snprintf(b, sizeof b, "%p", p);
  return b;
}
// The quotes let a journal line tell an empty string from a null pointer, which is written as null
// without quotes.
std::string Str(const char* s) { return s ? std::string("\"") + s + "\"" : "null"; }
// Dereferences the current host unchecked, so a slot may run only while a host exists.
IvoxTestHost& H() { return *IvoxTestHost::Current(); }
}  // namespace

// Each slot as a static function of the host.
struct IvoxTestHostSlots {
  static void* MemAlloc(unsigned int size) {
    void* p = H().Alloc(size);
    // Memory calls enter the journal only on request; the counters and the block table are kept
    // either way.
    if (H().journalMemory) H().Log("MemAlloc " + std::to_string(size));
    return p;
  }
  // This slot carries no size, so Free can only check that the block is held.
  static void MemFree(void* block) { H().Free(block, "MemFree", 0, false); }
  static void MemFreeSize(void* block, unsigned int size) { H().Free(block, "MemFreeSize", size, true); }
  static void AssertFail(const char* message, const char* file, unsigned int line) {
    H().Log("AssertFail " + Str(message) + " " + Str(file) + " " + std::to_string(line));
  }
  static void SetBackgroundColour(unsigned int colour) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", colour);
    H().Log(std::string("SetBackgroundColour ") + b);
  }
  static void DebugPrint(const char* format, ...) {
    char b[1024];
    va_list args;
    va_start(args, format);
    // Text past 1023 characters is cut to fit the buffer.
    std::vsnprintf(b, sizeof b, format, args);
    va_end(args);
    std::string text = b;
    // The text is kept here with its newlines; the journal line below loses the trailing ones so
    // that it stays one line.
    H().prints.push_back(text);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    H().Log("DebugPrint " + text);
  }
  static void DebugAddSavedInput(IvoxSavedInputRecord* record, int size) {
    H().Log("DebugAddSavedInput " + std::to_string(size));
    if (record && size > 0) {
      const u8* b = reinterpret_cast<const u8*>(record);
      // Records are appended back to back as raw bytes, giving one continuous log in the order
      // they arrived.
      H().savedInputs.insert(H().savedInputs.end(), b, b + size);
    }
  }
  static void DebugSetScreenGrabPending(const char* name) { H().Log("DebugSetScreenGrabPending " + Str(name)); }
  static void LoadAnimation(const char* name, IvoxSharedPtr<IvoxFile> file) {
    H().Log("LoadAnimation " + Str(name));
    // kCompleteInside runs the completion before this slot returns to the runtime. kCompleteLater
    // stores the name and file pointer until CompletePending or DropPending. kNeverComplete leaves
    // only the journal line.
    switch (H().loadMode) {
      case IvoxTestHost::kCompleteInside: H().Complete(name, file); break;
      case IvoxTestHost::kCompleteLater: H().m_pending.push_back({name, file}); break;
      case IvoxTestHost::kNeverComplete: break;
    }
  }
  // The user data of a delivered movie is its movie data block.
  static void FreeAnimation(void* userData) {
    H().Log("FreeAnimation");
    if (!userData) return;
    // Blocks delivered from an image are found by address. The comparison with the saved bytes
    // must come before Free, which gives the memory back to the heap.
    auto it = H().m_delivered.find(reinterpret_cast<uintptr_t>(userData));
    if (it != H().m_delivered.end()) {
      const auto& d = it->second;
      H().returned.push_back({d.name, std::memcmp(userData, d.bytes.data(), d.bytes.size()) == 0});
      H().Free(userData, "FreeAnimation", u32(d.bytes.size()), true);
      // Erased last, because d refers into this entry. Once it is gone, a later block at the same
      // address is not mistaken for this image.
      H().m_delivered.erase(it);
      return;
    }
    // Not delivered from an image, so it should be a blank movie of 64 bytes; Free records a fault
    // if the address is not held or the size differs.
    H().Free(userData, "FreeAnimation", kMovieSize, true);
  }
  static void FreeConstantTable(void* table) {
    H().Log("FreeConstantTable");
    if (!table) return;
    auto it = H().m_delivered.find(reinterpret_cast<uintptr_t>(table));
    if (it != H().m_delivered.end()) {
      // A table must come back exactly as delivered, so a changed byte is a fault. For movies,
      // FreeAnimation only notes the result in returned and leaves the judgement to the test.
      if (std::memcmp(table, it->second.bytes.data(), it->second.bytes.size()) != 0)
        H().faults.push_back("constant table of " + it->second.name + " changed");
      H().Free(table, "FreeConstantTable", u32(it->second.bytes.size()), true);
      H().m_delivered.erase(it);
      return;
    }
    H().Free(table, "FreeConstantTable", kConstantTableSize, true);
  }
  // Sounds, textures and rendering units draw from one counter. Starting at 5, three loads answer
  // 5, 6 and 7; at 0 the counter does not move, so every load answers null.
  static void* NextHandle() {
    if (!H().nextHandle) return nullptr;
    return reinterpret_cast<void*>(H().nextHandle++);
  }
  static void LoadAnimationCompleted(const char* fileName, const char* targetName) {
    H().Log("LoadAnimationCompleted " + Str(fileName) + " " + Str(targetName));
  }
  static void Command(const char* command, const char* arguments) {
    H().Log("Command " + Str(command) + " " + Str(arguments));
  }
  // Copies the text and its terminator into a tracked block that the runtime has to free. An empty
  // text still takes one byte, and a block not freed is reported when the host goes.
  static char* Text(const std::string& s) {
    auto* p = static_cast<char*>(H().Alloc(u32(s.size() + 1)));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }
  static char* LoadVariables(const char* url) {
    H().Log("LoadVariables " + Str(url));
    // A null url is looked up as the empty string. An unlisted url answers null, while a listed
    // one with an empty text answers an allocated empty string.
    auto it = H().loadVariables.find(url ? url : "");
    return it == H().loadVariables.end() ? nullptr : Text(it->second);
  }
  static char* LoadVariablesNULL() {
    H().Log("LoadVariablesNULL");
    return H().loadVariablesNullGivesText ? Text(H().loadVariablesNullText) : nullptr;
  }
  static void SetExternVariable(const char* name, const char* value) {
    H().Log("SetExternVariable " + Str(name) + " " + Str(value));
    // Null names and values are stored as empty strings, since std::string cannot be built from
    // null.
    H().externVars[name ? name : ""] = value ? value : "";
  }
  static char* GetExternVariable(const char* name) {
    H().Log("GetExternVariable " + Str(name));
    auto it = H().externVars.find(name ? name : "");
    // An unknown variable gives an allocated empty text rather than null, so the caller gets a
    // block to free in both cases.
    return Text(it == H().externVars.end() ? "" : it->second);
  }
  static void SendVariables(const char* a, const char* b, const char* c, const char* d, int n) {
    H().Log("SendVariables " + Str(a) + " " + Str(b) + " " + Str(c) + " " + Str(d) + " " + std::to_string(n));
  }
  static void* AllocateString(IvoxAllocateStringParameters* params) {
    H().Log("AllocateString " + Str(params ? params->szString : nullptr));
    if (!params) return nullptr;
    // The request is copied before LayOut writes measurements into params, so strings keeps what
    // was sent. The copy still holds the caller's pointers, which is why the text and font name
    // are copied separately.
    H().strings.push_back(*params);
    H().stringTexts.push_back(params->szString ? params->szString : "");
    H().stringFonts.push_back(params->szFontName ? params->szFontName : "<null>");
    // Without text layout the request is still recorded, but params stays untouched and no handle
    // is given.
    if (!H().textLayout) return nullptr;
    H().LayOut(params);
    // The count already includes this request, so the first handle is 0x7010 and the second
    // 0x7020: never null and distinct. They are marks for the journal, not addresses to read.
    return reinterpret_cast<void*>(uintptr_t(0x7000 + 16 * H().strings.size()));
  }
  static void DeallocateString(void* handle, unsigned int flags) {
    H().Log("DeallocateString " + Hex(handle) + " " + std::to_string(flags));
  }
  static void DrawString(void* handle, IvoxMaskRenderOperation op) {
    H().Log("DrawString " + Hex(handle) + " " + std::to_string(op));
  }
  static void* LoadSound(void*, int index, const char* exportName) {
    H().Log("LoadSound " + std::to_string(index) + " " + Str(exportName));
    return NextHandle();
  }
  static void FreeSound(void* handle) { H().Log("FreeSound " + Hex(handle)); }
  static void StartSound(void* handle, const char* name) { H().Log("StartSound " + Hex(handle) + " " + Str(name)); }
  static void StartSoundStream(void* handle, int n) {
    H().Log("StartSoundStream " + Hex(handle) + " " + std::to_string(n));
  }
  static void* LoadTexture(void*, int index) {
    H().Log("LoadTexture " + std::to_string(index));
    return NextHandle();
  }
  static void FreeTexture(void* handle) { H().Log("FreeTexture " + Hex(handle)); }
  static void BindTexture(void*, int index, void* handle) {
    H().Log("BindTexture " + std::to_string(index) + " " + Hex(handle));
  }
  static void* LoadRenderingUnit(void*, int index) {
    H().Log("LoadRenderingUnit " + std::to_string(index));
    return NextHandle();
  }
  static void FreeRenderingUnit(void* handle) { H().Log("FreeRenderingUnit " + Hex(handle)); }
  static void SetVertexMatrix(IvoxMatrix* m) {
    char b[160];
    std::snprintf(b, sizeof b, "SetVertexMatrix %g %g %g %g %g %g", m->a, m->b, m->c, m->d, m->tx, m->ty);
    H().Log(b);
  }
  static void SetColourTransform(IvoxCXForm* x) {
    char b[200];
    std::snprintf(b, sizeof b, "SetColourTransform %g %g %g %g %g %g %g %g", x->scale[0], x->scale[1], x->scale[2],
                  x->scale[3], x->translate[0], x->translate[1], x->translate[2], x->translate[3]);
    H().Log(b);
  }
  static void DrawRenderingUnit(void* handle, IvoxMaskRenderOperation op) {
    H().Log("DrawRenderingUnit " + Hex(handle) + " " + std::to_string(op));
  }
  static void CustomControlRender(char* type, char* target, void* handle, const char* props) {
    H().Log("CustomControlRender " + Str(type) + " " + Str(target) + " " + Hex(handle) + " " + Str(props));
  }
  // Reports 0 for every point; the journal shows which points were asked about.
  static int PointHitTest(float x, float y, void* handle) {
    char b[96];
    std::snprintf(b, sizeof b, "PointHitTest %g %g ", x, y);
    H().Log(b + Hex(handle));
    return 0;
  }
  static void GetRealTimeClock(IvoxSysClock* c, bool first) {
    // Time stands still unless the test changes clock, so results that depend on it can be
    // repeated.
    H().Log(std::string("GetRealTimeClock ") + (first ? "1" : "0"));
    *c = H().clock;
  }
  static int GetBytesTotal(const char* name, IvoxGetBytesEnum kind) {
    H().Log("GetBytesTotal " + Str(name) + " " + std::to_string(kind));
    return 0;
  }
  static int GetBytesLoaded(const char* name, IvoxGetBytesEnum kind) {
    H().Log("GetBytesLoaded " + Str(name) + " " + std::to_string(kind));
    return 0;
  }
  static IvoxAnalogStickInfo GetAnalogStickInfo(int n) {
    H().Log("GetAnalogStickInfo " + std::to_string(n));
    // Value-initialised, so plain fields of the answer are zero.
    return {};
  }
  static void UninitializedVarAccess(const char* name) { H().Log("UninitializedVarAccess " + Str(name)); }
};

IvoxTestHost::IvoxTestHost() {
  s_current = this;
  // The memory map comes first and the memory manager second, because the heap below is placed at
  // a fixed address in that map.
  plat::MemMapInit();
  MemInit(nullptr);
  static const MemHeapDef_t kDef = {"IVOXHST", kHeapId, plat::kMainRamBase + 0x200000, kHeapSize, 16, 10};
  // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
  // cannot be used in a constructor.
  EXPECT_EQ(MemInitHeap(&kDef), 0u) << "the host's heap";
  using S = IvoxTestHostSlots;
  // The whole table is filled here; a test that wants a slot empty calls LeaveEmpty after
  // construction.
  IvoxUserFunctions& f = gIvoxFuncs;
  f.pfnMemAlloc = S::MemAlloc;
  f.pfnMemFree = S::MemFree;
  f.pfnMemFreeSize = S::MemFreeSize;
  f.pfnAssertFail = S::AssertFail;
  f.pfnSetBackgroundColour = S::SetBackgroundColour;
  f.pfnDebugPrint = S::DebugPrint;
  f.pfnDebugAddSavedInput = S::DebugAddSavedInput;
  f.pfnDebugSetScreenGrabPending = S::DebugSetScreenGrabPending;
  f.pfnLoadAnimation = S::LoadAnimation;
  f.pfnFreeAnimation = S::FreeAnimation;
  f.pfnFreeConstantTable = S::FreeConstantTable;
  f.pfnLoadAnimationCompleted = S::LoadAnimationCompleted;
  f.pfnCommand = S::Command;
  f.pfnLoadVariables = S::LoadVariables;
  f.pfnLoadVariablesNULL = S::LoadVariablesNULL;
  f.pfnSetExternVariable = S::SetExternVariable;
  f.pfnGetExternVariable = S::GetExternVariable;
  f.pfnSendVariables = S::SendVariables;
  f.pfnAllocateString = S::AllocateString;
  f.pfnDeallocateString = S::DeallocateString;
  f.pfnDrawString = S::DrawString;
  f.pfnLoadSound = S::LoadSound;
  f.pfnFreeSound = S::FreeSound;
  f.pfnStartSound = S::StartSound;
  f.pfnStartSoundStream = S::StartSoundStream;
  f.pfnLoadTexture = S::LoadTexture;
  f.pfnFreeTexture = S::FreeTexture;
  f.pfnBindTexture = S::BindTexture;
  f.pfnLoadRenderingUnit = S::LoadRenderingUnit;
  f.pfnFreeRenderingUnit = S::FreeRenderingUnit;
  f.pfnSetVertexMatrix = S::SetVertexMatrix;
  f.pfnSetColourTransform = S::SetColourTransform;
  f.pfnDrawRenderingUnit = S::DrawRenderingUnit;
  f.pfnCustomControlRender = S::CustomControlRender;
  f.pfnPointHitTest = S::PointHitTest;
  f.pfnGetRealTimeClock = S::GetRealTimeClock;
  f.pfnGetBytesTotal = S::GetBytesTotal;
  f.pfnGetBytesLoaded = S::GetBytesLoaded;
  f.pfnGetAnalogStickInfo = S::GetAnalogStickInfo;
  f.pfnUninitializedVarAccess = S::UninitializedVarAccess;
}

IvoxTestHost::~IvoxTestHost() {
  // Pending loads hold pointers to runtime files, so they are let go before the runtime shuts
  // down.
  DropPending();
  // Shutdown returns memory through the slots, so the table, the heap and s_current must all still
  // be in place. The leak checks follow it, as blocks held before this point are not yet leaks.
  IvoxShutdown(0);
  if (IvoxGC::sFirstIvoxValue) ADD_FAILURE() << IvoxGC::CountValues() << " collectable values left after shutdown";
  // Faults are collected during the run and reported here, so one bad free does not stop the test
  // where it happens.
  for (const std::string& f : faults) ADD_FAILURE() << "host memory: " << f;
  for (const auto& [addr, size] : m_blocks)
    ADD_FAILURE() << "block of " << size << " bytes at " << Hex(reinterpret_cast<void*>(addr))
                  << " left after shutdown";
  // Only now can the table be emptied and the heap taken down: no runtime call into the host
  // follows.
  gIvoxFuncs = IvoxUserFunctions();
  MemShutdown();
  s_current = nullptr;
}

// Every character advances half the font height; lines break at '\n' only.
void IvoxTestHost::LayOut(IvoxAllocateStringParameters* p) const {
  // For "ab\ncde" at font height 10 the advance is 5, the longest line has 3 characters and there
  // are 2 lines: width 15, height 20. fStrLen is 6, as it counts the newline too.
  const float advance = p->fFontHeight * 0.5f;
  int lines = 1;
  int column = 0, longest = 0;
  for (const char* s = p->szString; s && *s; ++s) {
    if (*s == '\n') {
      ++lines;
      column = 0;
    } else if (++column > longest) {
      longest = column;
    }
  }
  p->fTextWidth = float(longest) * advance;
  p->fTextHeight = float(lines) * p->fFontHeight;
  p->fStrLen = float(p->szString ? std::strlen(p->szString) : 0);
  const float boxHeight = p->y1 - p->y0;
  // Only whole lines count: a box 25 high with font height 10 shows 2. A font height of zero would
  // divide by zero, so then every line counts as visible.
  int visible = p->fFontHeight > 0 ? int(boxHeight / p->fFontHeight) : lines;
  if (visible < 1) visible = 1;
  // Scroll positions count from 1. With 5 lines and 2 visible the last position is 5 - 2 + 1 = 4;
  // a text that fits gives 1.
  p->nMaxScroll = lines > visible ? lines - visible + 1 : 1;
  // An aligned box shrinks or grows to the text's width, with its left edge kept.
  if (p->eBoxAlignment != IvoxStringAlignment_None) p->x1 = p->x0 + p->fTextWidth;
}

void IvoxTestHost::StartPlayback(const std::vector<u8>& log) {
  // The runtime is given a pointer into playbackLog, not into the caller's vector, so playbackLog
  // must stay unchanged while playback runs.
  playbackLog = log;
  IvoxStartSavedInputPlayback(playbackLog.data(), s32(playbackLog.size()));
}

void IvoxTestHost::LeaveEmpty(int slot) {
  ASSERT_TRUE(slot >= 0 && slot < kIvoxNumHostSlots);
  // Treats the table as an array of pointers, so slot is a zero-based position in the order of its
  // members. A failed range check above leaves only this function, and the test goes on.
  reinterpret_cast<void**>(&gIvoxFuncs)[slot] = nullptr;
}

void* IvoxTestHost::Alloc(u32 size) {
  void* p = MemHAllocMem(kHeapId, size, 0, 0);
  // Counts requests, including those that fail; a failed one is not entered in m_blocks.
  ++allocCount;
  if (p) m_blocks[reinterpret_cast<uintptr_t>(p)] = size;
  return p;
}

// Every way of giving back a block ends here: count, journal, check the address, check the size,
// release. Problems go into faults, which the destructor turns into test failures.
void IvoxTestHost::Free(void* block, const char* how, u32 size, bool sized) {
  if (sized)
    ++freeSizeCount;
  else
    ++freeCount;
  if (journalMemory) Log(std::string(how) + (sized ? " " + std::to_string(size) : ""));
  auto it = m_blocks.find(reinterpret_cast<uintptr_t>(block));
  if (it == m_blocks.end()) {
    // A block that is not held never reaches the heap, where freeing it could damage other blocks.
    // Null is not in the table either, so it is recorded the same way.
    faults.push_back(std::string(how) + " of " + Hex(block) + ", which is not held (a double free?)");
    return;
  }
  if (sized && it->second != size) {
    // The block is still released after a size mismatch; otherwise it would be reported a second
    // time as left over.
    faults.push_back(std::string(how) + " of " + Hex(block) + " with size " + std::to_string(size) +
                     ", allocated with " + std::to_string(it->second));
  }
  m_blocks.erase(it);
  // This is the engine's MemFree, not the slot of that name in IvoxTestHostSlots, which would lead
  // back here.
  MemFree(block);
}

u64 IvoxTestHost::LiveBytes() const {
  u64 n = 0;
  // Adds up the sizes asked for, without what the heap spends on its own bookkeeping.
  for (const auto& b : m_blocks) n += b.second;
  return n;
}

void IvoxTestHost::AddMovie(const std::string& name) { m_movies.push_back(name); }
void IvoxTestHost::AddMovie(const std::string& name, const std::vector<u8>& movie, const std::vector<u8>& constants) {
  // A second image under the same name replaces the first. Complete looks here before the plain
  // names, so an image wins over a blank movie.
  m_images[name] = {movie, constants};
}

// Answers a load in one of three ways: a fresh copy of the image, blank blocks for a name without
// one, or null pointers for an unknown name.
void IvoxTestHost::Complete(const std::string& name, IvoxSharedPtr<IvoxFile> file) {
  auto image = m_images.find(name);
  if (image != m_images.end()) {
    const Image& im = image->second;
    void* movie = Alloc(u32(im.movie.size()));
    void* constants = Alloc(u32(im.constants.size()));
    std::memcpy(movie, im.movie.data(), im.movie.size());
    std::memcpy(constants, im.constants.data(), im.constants.size());
    // The reference bytes come from the stored image and are filed under the block's address
    // before the runtime sees the block, so a free made during the completion already finds them.
    m_delivered[reinterpret_cast<uintptr_t>(movie)] = {name, im.movie};
    m_delivered[reinterpret_cast<uintptr_t>(constants)] = {name, im.constants};
    // The movie block is passed again as user data, which is the pointer FreeAnimation later
    // receives and looks up.
    IvoxCompleteAnimationAsyncLoadSized(file, movie, u32(im.movie.size()), constants, u32(im.constants.size()), movie);
    return;
  }
  bool known = false;
  for (const std::string& m : m_movies) known = known || m == name;
  if (!known) {
    IvoxCompleteAnimationAsyncLoad(file, nullptr, nullptr, nullptr);
    return;
  }
  void* movie = Alloc(kMovieSize);
  void* constants = Alloc(kConstantTableSize);
  std::memset(movie, 0, kMovieSize);
  std::memset(constants, 0, kConstantTableSize);
  IvoxCompleteAnimationAsyncLoad(file, movie, constants, movie);
}

int IvoxTestHost::CompletePending() {
  std::vector<Pending> pending;
  // The swap empties the list first, so a load requested during a completion waits for the next
  // call and cannot disturb this loop. The returned count leaves such loads out.
  pending.swap(m_pending);
  for (Pending& p : pending) Complete(p.name, p.file);
  return int(pending.size());
}

void IvoxTestHost::DropPending() { m_pending.clear(); }

std::vector<std::string> IvoxTestHost::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  // A plain text prefix: "LoadAnimation" also finds LoadAnimationCompleted lines, while
  // "LoadAnimation " with the space does not.
  for (const std::string& l : journal)
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}
