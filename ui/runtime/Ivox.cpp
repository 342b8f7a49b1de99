// The runtime's spine: start-up and shutdown, the update with its frame clock,
// rendering, native calls into scripts, extension registration and the host
// table.
//
// [SECTION] host table and host memory
// [SECTION] start-up and shutdown
// [SECTION] update and frame clock
// [SECTION] rendering, loads and input
// [SECTION] calls into scripts and extensions
// [SECTION] text helpers
#include "ui/runtime/ivox.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/memmap.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxRender.h"
#include "ui/runtime/IvoxSavedInput.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/ivoxext.h"

// ---------------------------------------------------------------------------
// [SECTION] host table and host memory
// ---------------------------------------------------------------------------
constinit IvoxUserFunctions gIvoxFuncs;

// Used whole when IvoxInitialize gets a null table; a table from the caller replaces all fifteen
// numbers, not single fields.
const IvoxInitParmsT kIvoxDefaultInitParms = {512, 512, 64, 256, 64, 256, 384, 64, 384, 32, 32, 32, 32, 1024, 1024};

// Set as the last step of IvoxInitialize and cleared as the last step of IvoxShutdown; the update,
// load, input and call entry points return early while it is 0.
s32 bInitialized = 0;
// Movie time in milliseconds. It grows by whole frame durations, not by the time passed to the
// update: with 33 ms frames an update of 40 ms adds 33 and leaves 7 in the clock movie.
u32 gnCurTick = 0;
s32 gbBackgroundColorSet = 0;
// While set, _tick runs at most one frame per update.
s32 gbSavedInputsEnabled = 0;
// A request, not a state: the next update collects once at its end and clears it.
s32 gbGarbageCollectThisFrame = 0;
KivStringC gstrTempString;
u32 gNullInput = 0;

// Does not return. The flush comes before the abort so that the message is not lost with the
// process.
void IvoxFatal(const char* what, ...) {
  va_list args;
  va_start(args, what);
  std::fprintf(stderr, "vector-UI runtime: ");
  std::vfprintf(stderr, what, args);
  std::fprintf(stderr, "\n");
  va_end(args);
  std::fflush(stderr);
  std::abort();
}

// Never returns null: a missing allocator, a refused request or a block at an unusable address
// ends the process, so callers need no check of their own.
void* IvoxHostAlloc(const IvoxUserFunctions* table, u32 size) {
  if (!table || !table->pfnMemAlloc) IvoxFatal("no host allocator for %u bytes", size);
  void* p = table->pfnMemAlloc(size);
  if (!p) IvoxFatal("the host gave no memory for %u bytes", size);
  // The address must also fit in 32 bits. A size of 0 is checked as one byte, so that even an
  // empty block has to start inside the map.
  if (!plat::MemMapContains(plat::MemMapAddr(p), size ? size : 1) ||
      reinterpret_cast<uintptr_t>(p) > 0xFFFFFFFFu)
    IvoxFatal("the host gave a block outside the console map (%p, %u bytes)", p, size);
  return p;
}
void IvoxMemFree(void* block) { gIvoxFuncs.pfnMemFree(block); }
// Callable without a null check of the entry once IvoxInitialize has run, which fills an empty
// pfnMemFreeSize.
void IvoxMemFreeSize(void* block, u32 size) { gIvoxFuncs.pfnMemFreeSize(block, size); }

// Stands in for a host that frees without needing the size; the second argument is dropped.
static void _passthruToMemFree(void* p, unsigned int) { gIvoxFuncs.pfnMemFree(p); }

// Does nothing when the host has no print function. A message is cut to 255 characters.
void IvoxReport(const char* format, ...) {
  if (!gIvoxFuncs.pfnDebugPrint) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The finished line goes through "%s" so that a percent sign inside it is not read as a format
  // again.
  gIvoxFuncs.pfnDebugPrint("%s\n", line);
}

// ---------------------------------------------------------------------------
// [SECTION] start-up and shutdown
// ---------------------------------------------------------------------------
namespace {
// Works on a copy, so the caller's table stays as it was. A size of 0 or -5 becomes 1.
IvoxInitParmsT RaisedParms(const IvoxInitParmsT* parms) {
  IvoxInitParmsT p = parms ? *parms : kIvoxDefaultInitParms;
  // Walks the members as one run of s32 from iButtonSetSize to iStringPoolSize; a member of
  // another type or size put between them would break the walk.
  for (s32* f = &p.iButtonSetSize; f <= &p.iStringPoolSize; ++f)
    if (*f < 1) *f = 1;
  return p;
}
}  // namespace

// The animation pool keeps values alive from outside the value world.
static void IvoxInitializeGCTraceObjects() {
  // The collector gets the pool's address together with a count function and an index function, so
  // gpPool has to be set before this runs.
  IvoxGC::RegisterTraceObject(
      gpPool, [](void* pool) { return static_cast<IvoxAnimationPoolData*>(pool)->GetNumGCPointers(); },
      [](void* pool, int i) { return static_cast<IvoxAnimationPoolData*>(pool)->GetGCPointer(i); });
}

// A second call before IvoxShutdown does nothing, even with other sizes. The order matters: each
// step may use what the earlier ones set up.
void IvoxInitialize(const IvoxInitParmsT* parms) {
  if (bInitialized) return;
  const IvoxInitParmsT p = RaisedParms(parms);
  gstrTempString.Clear();
  IvoxClearCodeNames();
  if (!gIvoxFuncs.pfnMemFreeSize) gIvoxFuncs.pfnMemFreeSize = _passthruToMemFree;
  KivStringC::sIvoxCallbacks = &gIvoxFuncs;
  KivStringC::ResetCutReport();
  gIvoxActionInterpreter.initStacks(p);
  IvoxGC::Initialize();
  gpValuesToRelease = new IvoxValueVector(p.iDeferedVectorSize);
  StringPool::Initialize(p.iStringPoolSize);
  IvoxValueInitialize();
  gIvoxActionInterpreter.clearRegisters();
  gpLoader = new IvoxLoader();
  gpLinker = new IvoxLinker();
  gpPool = new IvoxAnimationPoolData(p);
  IvoxSavedInputStartup();
  IvoxInitializeGCTraceObjects();
  // Built in place in memory from the runtime's allocator, so shutdown pairs it with an explicit
  // destructor call and IvoxMemFreeSize instead of delete.
  gpRenderingContext = new (IvoxMemAlloc(sizeof(IvoxRenderingContext))) IvoxRenderingContext();
  IvoxMath::ClipStackInit(2048);
  gnCurTick = 0;
  gbBackgroundColorSet = 0;
  bInitialized = 1;
}

// Takes the runtime down in stages, flushing deferred values and collecting more than once,
// because tearing down one part can let go of values that another part kept.
void IvoxShutdown(int arg) {
  if (!bInitialized) return;
  // Values held by the stack or the registers may be level handles: let go
  // of them while the levels still exist.
  gIvoxActionInterpreter.releaseValues();
  // Runs while the loader and linker still exist; the pool itself is deleted only after the values
  // are shut down.
  gpPool->PreDestroy();
  IvoxMath::ClipStackShutdown();
  gpRenderingContext->~IvoxRenderingContext();
  IvoxMemFreeSize(gpRenderingContext, sizeof(IvoxRenderingContext));
  gpRenderingContext = nullptr;
  delete gpLinker;
  gpLinker = nullptr;
  IvoxSavedInputShutdown();
  delete gpLoader;
  gpLoader = nullptr;
  gIvoxActionInterpreter.shutdownStacks();
  IvoxCleanAllNativeFunctions();
  IvoxValueShutdown(arg);
  IvoxGC::GarbageCollection(true);
  IvoxValueShutdownRemaining();
  gpValuesToRelease->ReleaseValues();
  delete gpPool;
  gpPool = nullptr;
  gstrTempString.Clear();
  IvoxFrameStack::ClearSpares();  // spares may keep parameter names
  IvoxClearCodeNames();
  StringPool::Teardown();
  // A second flush, for values deferred since the first one, while the pool and the strings were
  // taken down.
  gpValuesToRelease->ReleaseValues();
  // What the last flushes put on the free lists goes back to the host too.
  IvoxGC::GarbageCollection(true);
  // Deleted only after the last collection, so the list is there for as long as values may still
  // be put on it.
  delete gpValuesToRelease;
  gpValuesToRelease = nullptr;
  IvoxDisplayListState::ClearSpares();
  IvoxFrameStack::ClearSpares();
  IvoxGC::Shutdown();
  KivStringC::sIvoxCallbacks = nullptr;
  bInitialized = 0;
}

// ---------------------------------------------------------------------------
// [SECTION] update and frame clock
// ---------------------------------------------------------------------------
namespace {
// The clock level's movie, when it holds one; its frame duration and kept
// remainder drive the frame clock.
bool ClockMoviePresent() {
  IvoxCIH* clock = gpPool ? gpPool->ClockLevel() : nullptr;
  return clock && clock->isKind(IvoxVFT_CharacterAnimationInst);
}

// The cast is valid only after the kind check: a clock level may exist without holding a movie.
IvoxCharacterAnimationInst* ClockMovie() {
  IvoxCIH* clock = gpPool ? gpPool->ClockLevel() : nullptr;
  if (!clock || !clock->isKind(IvoxVFT_CharacterAnimationInst)) return nullptr;
  return static_cast<IvoxCharacterAnimationInst*>(clock->m_pInstance);
}

// Every level ticks, each held while it does. A tick may unload levels, so
// the walk resumes at the first level deeper than the one just ticked.
void TickLevels() {
  for (IvoxCIH* h = gpPool->ClockLevel(); h;) {
    // Read before the tick, because h may be gone after the Release below.
    const int depth = h->m_iDepth;
    h->AddRef();
    if (h->isKind(IvoxVFT_CharacterAnimationInst)) h->tick();
    h->Release();
    // Relies on the list being ordered by rising depth. With levels 0, 1 and 5, if level 1 unloads
    // itself in its tick, the walk starts over at 0, skips past depth 1 and goes on with 5.
    for (h = gpPool ? gpPool->ClockLevel() : nullptr; h && h->m_iDepth <= depth;) h = h->m_pNext;
  }
}

// Turns elapsed time into whole frames and returns 1 when at least one ran. With 33 ms frames, 5
// ms kept and 100 ms passed in, 105 gives three frames and 6 ms are kept for the next call.
int _tick(unsigned int ms) {
  IvoxCharacterAnimationInst* clock = ClockMovie();
  if (!clock) return 0;
  u32 duration = clock->m_pCharacter ? clock->m_pCharacter->Word(ivoximg::kRootFrameMs) : 1;
  // A duration of 0 would never lower the accumulated time, and the loop would not end.
  if (duration == 0) duration = 1;
  // Summed in 64 bits, since two large 32-bit values could wrap.
  u64 acc = u64(ms) + clock->m_uAccumulatedMs;
  int ran = 0;
  while (acc >= duration) {
    acc -= duration;
    ran = 1;
    // The order within a frame is fixed: timers, level ticks, queued actions, inputs, then loads.
    // An input is thus handled after the actions of the same frame.
    gpPool->tickIntervalTimers(int(duration));
    TickLevels();
    gpPool->runActions();
    gpPool->processInputs();
    gpLinker->Update();
    gnCurTick += duration;
    // A script unloaded the clock movie: the remainder goes with it.
    if (ClockMovie() != clock) return 1;
    // The time not yet used is kept, so 100 ms at 33 ms a frame runs one frame and carries 67.
    if (gbSavedInputsEnabled) break;
  }
  // Held at the 32-bit maximum instead of wrapping to a small remainder.
  clock->m_uAccumulatedMs = acc > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(acc);
  return ran;
}

// Pins every loaded file for the update, however many there are.
class FilePins {
 public:
  // Files returns the full count even when it exceeds the room given, so a larger set is fetched a
  // second time into a block of the right size.
  FilePins() {
    if (!gpLoader) return;
    m_n = gpLoader->Files(m_inline, kInline);
    m_files = m_inline;
    if (m_n > kInline) {
      m_files = static_cast<IvoxFile**>(IvoxMemAlloc(u32(m_n) * u32(sizeof(IvoxFile*))));
      gpLoader->Files(m_files, m_n);
    }
    for (int i = 0; i < m_n; ++i) IvoxSharedPtrIncRef(m_files[i]);
  }
  // A file whose last other reference went away during the update is deleted here, once no frame
  // code can be using it.
  ~FilePins() {
    for (int i = m_n - 1; i >= 0; --i)
      if (IvoxSharedPtrDecRef(m_files[i]) == 0) IvoxSharedPtrDelete(m_files[i]);
    if (m_files != m_inline) IvoxMemFreeSize(m_files, u32(m_n) * u32(sizeof(IvoxFile*)));
  }
  // A copy would drop each reference twice.
  FilePins(const FilePins&) = delete;
  FilePins& operator=(const FilePins&) = delete;
  int Count() const { return m_n; }

 private:
  static constexpr int kInline = 96;
  IvoxFile* m_inline[kInline];
  IvoxFile** m_files = nullptr;
  int m_n = 0;
};
int s_lastPinCount = 0;
}  // namespace

int IvoxLastUpdatePins() { return s_lastPinCount; }
// Runs the clock alone, without the file pins and the clean-up that end a full update.
int IvoxTickClock(unsigned int ms) { return _tick(ms); }

static void _IvoxInternalUpdate(unsigned int ms) {
  {
    // The pins outlive the release of values and the collection below, because they go only at the
    // end of this scope.
    FilePins pins;
    s_lastPinCount = pins.Count();
    // Playback takes the place of the normal clock for this update.
    if (IvoxSavedInputPlaying()) {
      _playbackSavedInputs(ms);
    } else if (ClockMoviePresent()) {
      if (_tick(ms)) _addScreenGrabToSavedInputs();
    } else {
      // No movie in the clock level: loads still progress, inputs are dropped.
      gpLinker->Update();
      gpPool->DiscardInputs();
    }
    // The registers let go first, so that the flush and the collection after it do not find values
    // held only by leftovers of this update.
    gIvoxActionInterpreter.clearRegisters();
    gpValuesToRelease->ReleaseValues();
    if (gbGarbageCollectThisFrame) {
      IvoxGC::GarbageCollectionInBetween(false);
      gbGarbageCollectThisFrame = 0;
    }
  }
}

void IvoxUpdate(unsigned int ms) {
  if (!bInitialized) return;
  _IvoxInternalUpdate(ms);
}

// ---------------------------------------------------------------------------
// [SECTION] rendering, loads and input
// ---------------------------------------------------------------------------
static void _IvoxInternalRender() {
  if (!gpPool) return;
  gpPool->clearBIL();
  // The unit pushed here is popped at the end; when the push fails nothing is drawn and there is
  // nothing to pop.
  if (!gpRenderingContext || !IvoxMath::ClipStackPushUnit()) return;
  auto draw = (gIvoxOptFlags & 4) ? _drawCharacterInstOpti : _drawCharacterInst;
  // Drawn in list order from the clock level, so deeper levels come later; empty levels are
  // skipped.
  for (IvoxCIH* h = gpPool->ClockLevel(); h; h = h->m_pNext)
    if (h->isDefined() && !h->isKind(IvoxVFT_CharacterLevelInst)) draw(gpRenderingContext, h, IvoxMaskRenderOperation_None);
  IvoxMath::ClipStackPop();
}
void IvoxRender() { _IvoxInternalRender(); }

void IvoxLoadAnimation(const char* name, const char* target) {
  if (!bInitialized) return;
  gbBackgroundColorSet = 0;
  gpLinker->Load(KivStringC(name), KivStringC(target));
}

void IvoxCompleteAnimationAsyncLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, void* constantTable,
                                    void* userData) {
  if (!bInitialized || !gpLoader) return;
  gpLoader->CompleteLoad(file, movieData, constantTable, userData);
}
// Like the variant above, a completion that arrives after shutdown is ignored; this one also hands
// on the sizes of both blocks.
void IvoxCompleteAnimationAsyncLoadSized(IvoxSharedPtr<IvoxFile> file, void* movieData, u32 movieSize,
                                         void* constantTable, u32 constantSize, void* userData) {
  if (!bInitialized || !gpLoader) return;
  gpLoader->CompleteLoad(file, movieData, movieSize, constantTable, constantSize, userData);
}

// Live input is refused during playback, so that it does not mix with the recorded input.
void IvoxAddToInputQueue(IvoxInputType type, IvoxInputState state, IvoxInputController controller) {
  if (!bInitialized || !gpPool || IvoxSavedInputPlaying()) return;
  gpPool->addInput(type, state, controller);
}
void IvoxAddToInputAnalogQueue(IvoxAnalogStickInfo info) {
  if (!bInitialized || !gpPool || IvoxSavedInputPlaying()) return;
  gpPool->addAnalogInput(info);
}

// ---------------------------------------------------------------------------
// [SECTION] calls into scripts and extensions
// ---------------------------------------------------------------------------
static void CallFunctionV(const char* functionPath, char* result, unsigned int resultSize, const char* thisPath,
                          int argc, va_list args) {
  if (!bInitialized) {
    if (result && resultSize) result[0] = 0;
    return;
  }
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // The bound protects the fixed argv array. A refused call answers with the text of the undefined
  // value, while a call before start-up answers with an empty string.
  if (argc < 0 || argc > kIvoxMaxCallArgs) {
    IvoxReport("call of %s with %d arguments refused", functionPath ? functionPath : "", argc);
    if (result && resultSize) gpUndefinedValue->toString(result, resultSize);
    return;
  }
  IvoxValue* level0 = _IvoxGetAnimationAtLevel(0);
  IvoxValue* thisValue = thisPath ? in.getVariable(level0, thisPath) : level0;
  IvoxValue* argv[kIvoxMaxCallArgs];
  // Every variadic argument must be a const char*; numbers have to be passed as text.
  for (int i = 0; i < argc; ++i) argv[i] = IvoxString::Create(va_arg(args, const char*));
  // The stack height to come back to; whatever the call leaves above it is removed at the end.
  const int base = in.StackCount();
  int pushed = 0;
  // Pushed last to first, so the first argument ends on top: for two arguments, argv[1] goes in
  // before argv[0].
  for (int i = argc - 1; i >= 0 && in.push(argv[i]); --i) ++pushed;
  if (pushed == argc) {
    IvoxValue* function = in.getVariable(thisValue, functionPath);
    in.callFunction(thisValue, function, argc);
  } else {
    while (in.StackCount() > base) in.pop();
    in.push(gpUndefinedValue);
  }
  IvoxValue* r = in.StackCount() > base ? in.top() : gpUndefinedValue;
  // Converted to text before the stack is unwound, since a pop may free the value.
  if (result && resultSize) r->toString(result, resultSize);
  while (in.StackCount() > base) in.pop();
}

// The result buffer must hold kIvoxCallResultSize bytes, as its real size is not passed;
// IvoxCallFunctionSized takes it from the caller.
void IvoxCallFunction(const char* functionPath, char* result, const char* thisPath, int argc, ...) {
  va_list args;
  va_start(args, argc);
  CallFunctionV(functionPath, result, kIvoxCallResultSize, thisPath, argc, args);
  va_end(args);
}

void IvoxCallFunctionSized(const char* functionPath, char* result, unsigned int resultSize, const char* thisPath,
                           int argc, ...) {
  va_list args;
  va_start(args, argc);
  CallFunctionV(functionPath, result, resultSize, thisPath, argc, args);
  va_end(args);
}

void IvoxRegisterExtension(IvoxExtObject* object) {
  if (!bInitialized || !object) return;
  const char* name = object->GetName();
  // The object is set up before scripts can find it under its name.
  object->Initialize();
  gpGlobalExtensionObject->m_hash.Set(KivStringC(name), object);
}

// ---------------------------------------------------------------------------
// [SECTION] text helpers
// ---------------------------------------------------------------------------
// Bytes count as signed; only A to Z fold to lower case.
int Ivox_stricmp(const char* a, const char* b) {
  // When one text ends first it orders first: "Ab" against "abc" gives -1. As bytes are signed,
  // 0xE9 counts as -23 and orders before every ASCII letter.
  for (;; ++a, ++b) {
    int ca = static_cast<s8>(*a);
    int cb = static_cast<s8>(*b);
    if (ca == 0 || cb == 0) return ca == cb ? 0 : (ca == 0 ? -1 : 1);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

// Reads the leading number and ignores the rest: "12px" gives 12, and text without a number gives
// 0.
float Ivox_atoff(const char* text) { return float(std::atof(text)); }
