// Movie file records, the loader and the linker's requests.
#include "ui/runtime/IvoxLoad.h"

#include <cstring>
#include <new>

#include "platform/memmap.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxResolveCache.h"
#include "ui/runtime/IvoxSavedInput.h"
#include "ui/runtime/IvoxValidate.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using namespace ivoximg;

// Both pointers may be null at times: IvoxSharedPtrDelete and notify test them first. resolve and
// IvoxLinker::Update use gpLoader without a test, so the loader must exist before a movie is
// completed or the linker is updated.
IvoxLoader* gpLoader = nullptr;
IvoxLinker* gpLinker = nullptr;

// Class-scope operators put these types on the runtime's heap. The sized form of delete supplies
// the byte count that IvoxMemFreeSize takes, so no size has to be kept in the object.
#define IVOX_HOST_NEW_DELETE(Class)                                               \
  void* Class::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); } \
  void Class::operator delete(void* p, std::size_t size) {                        \
    if (p) IvoxMemFreeSize(p, u32(size));                                         \
  }
IVOX_HOST_NEW_DELETE(IvoxFile)
IVOX_HOST_NEW_DELETE(IvoxLoader)
IVOX_HOST_NEW_DELETE(IvoxLinker)

// ---------------------------------------------------------------------------
// File references
// ---------------------------------------------------------------------------
u32 IvoxSharedPtrIncRef(IvoxFile* file) { return ++file->refCount; }
// Returns the count that is left and deletes nothing itself: callers in this file compare the
// result with 0 and then call IvoxSharedPtrDelete.
u32 IvoxSharedPtrDecRef(IvoxFile* file) { return --file->refCount; }

// A record whose last reference went; late deletions after the loader is gone
// have no list to leave, and no value layer to give the image's values back to.
void IvoxSharedPtrDelete(IvoxFile* file) {
  // The generation moves here and in resolve, link and unresolve, the points where an image's
  // contents or lifetime change.
  ++gIvoxImageGeneration;
  if (gpLoader) gpLoader->Invalidate(file);
  if (file->state == IvoxFile_Resolved || file->state == IvoxFile_Linked) {
    // A restored image was already put back by the loader's destructor. A second unresolve would
    // subtract the image base from words that are offsets again.
    if (!file->restored)
      IvoxCharacterAnimation::unresolve(static_cast<IvoxCharacter*>(file->root), static_cast<u8*>(file->movieData),
                                        file->state == IvoxFile_Linked);
    // The host's data goes last, because unresolve still hands shapes, sounds and textures back
    // through the host's functions. A restored record skips unresolve but still comes through
    // here.
    if (gIvoxFuncs.pfnFreeAnimation) gIvoxFuncs.pfnFreeAnimation(file->userData);
  }
  delete file;
}

// ---------------------------------------------------------------------------
// Loader
// ---------------------------------------------------------------------------
IvoxLoader::~IvoxLoader() {
  // Images go back to their stored form while the value layer still runs,
  // even those whose records somebody still holds. Nothing is deleted here:
  // every record still has its node.
  for (Node* n = m_pHead; n; n = n->next) {
    IvoxFile* f = n->file;
    if ((f->state == IvoxFile_Resolved || f->state == IvoxFile_Linked) && !f->restored) {
      IvoxCharacterAnimation::unresolve(static_cast<IvoxCharacter*>(f->root), static_cast<u8*>(f->movieData),
                                        f->state == IvoxFile_Linked);
      // The state is left as it was, so IvoxSharedPtrDelete still releases userData later but
      // skips the unresolve.
      f->restored = true;
    }
  }
  // Each node's reference goes, so records nothing else holds are deleted.
  while (Node* n = m_pHead) {
    // The node leaves the list before the reference is dropped, so the Invalidate call inside
    // IvoxSharedPtrDelete cannot find it and free it a second time.
    m_pHead = n->next;
    IvoxFile* f = n->file;
    IvoxMemFree(n);
    if (IvoxSharedPtrDecRef(f) == 0) IvoxSharedPtrDelete(f);
  }
}

// Returns a record in whatever state it is, so a match may still be loading. Load searches here
// before it adds a record, which keeps names unique in the list.
IvoxSharedPtr<IvoxFile> IvoxLoader::findFile(const KivStringC& name) const {
  for (Node* n = m_pHead; n; n = n->next)
    if (n->file->name == name) return IvoxSharedPtr<IvoxFile>(n->file);
  return {};
}
// Only the Linked state counts. A Resolved file that still waits for its own imports gives an
// empty pointer, like a name that is not in the list.
IvoxSharedPtr<IvoxFile> IvoxLoader::IsLoaded(const KivStringC& name) const {
  IvoxSharedPtr<IvoxFile> f = findFile(name);
  return f && f->state == IvoxFile_Linked ? f : IvoxSharedPtr<IvoxFile>();
}
// Makes or finds the record without calling the host; Update does that for records in the
// Requested state. An existing record comes back unchanged, so a name whose delivery failed stays
// in Loading and is not asked for again.
IvoxSharedPtr<IvoxFile> IvoxLoader::Load(const KivStringC& name) {
  if (IvoxSharedPtr<IvoxFile> f = findFile(name)) return f;
  auto* file = new IvoxFile(name);
  auto* n = static_cast<Node*>(IvoxMemAlloc(sizeof(Node)));
  n->file = file;
  n->next = m_pHead;
  // New records go to the head. An import added while Update walks the list is therefore behind
  // the walk and is met by a later pass or a later Update.
  m_pHead = n;
  // This reference belongs to the list node and is dropped in the loader's destructor; the
  // returned pointer is separate from it.
  IvoxSharedPtrIncRef(file);
  return IvoxSharedPtr<IvoxFile>(file);
}
// Walks the links rather than the nodes, so the head needs no special case. It frees the node but
// leaves the reference count alone, and a file that is not listed changes nothing.
void IvoxLoader::Invalidate(IvoxFile* file) {
  for (Node** link = &m_pHead; *link; link = &(*link)->next) {
    if ((*link)->file == file) {
      Node* n = *link;
      *link = n->next;
      IvoxMemFree(n);
      return;
    }
  }
}

// Returns the number of records even when it exceeds max, so a caller can see that its array was
// too short: five records with max 3 fill three entries and return 5. No references are taken for
// the entries.
int IvoxLoader::Files(IvoxFile** out, int max) const {
  int n = 0;
  for (Node* node = m_pHead; node; node = node->next, ++n)
    if (n < max) out[n] = node->file;
  return n;
}

// Whole passes over the list until one links nothing. The host may complete
// a load inside pfnLoadAnimation: the record is looked at again at once.
void IvoxLoader::Update() {
  // Linking one file can free another that was passed earlier. If A imports B and stands before it
  // in the list, the first pass links B and the second links A; a third finds nothing and ends the
  // loop.
  bool linked = true;
  while (linked) {
    linked = false;
    for (Node* n = m_pHead; n; n = n->next) {
      // Holds the record through the host callback and the link, whatever other references are
      // dropped meanwhile.
      IvoxSharedPtr<IvoxFile> f(n->file);
      if (f->state == IvoxFile_Requested) {
        // The state changes before the call because the host may deliver from inside it, and
        // CompleteLoad accepts a movie only for a record in Loading.
        f->state = IvoxFile_Loading;
        gIvoxFuncs.pfnLoadAnimation(f->name.c_str(), f);
      }
      if (f->state == IvoxFile_Resolved && AllImportsAvailable(f.Get())) {
        f->state = IvoxFile_Linked;
        IvoxCharacterAnimation::link(static_cast<IvoxCharacter*>(f->root), f->userData);
        notify(f.Get());
        linked = true;
      }
    }
  }
}

// Needs a resolved file, since it reads the import names through relocated pointers. An import
// must be Linked, not merely Resolved, because link copies addresses out of its character table. A
// file without imports passes at once.
int IvoxLoader::AllImportsAvailable(IvoxFile* file) const {
  const auto* root = static_cast<const IvoxCharacter*>(file->root);
  const u8* imports = root->Pointer(kRootImports);
  for (u32 i = 0, n = root->Word(kRootImportCount); i < n; ++i) {
    const char* name = reinterpret_cast<const char*>(uintptr_t(W(imports + i * kImportSize + kImportFile)));
    if (!IsLoaded(KivStringC(name))) return 0;
  }
  return 1;
}

void IvoxLoader::notify(IvoxFile* file) {
  if (gpLinker) gpLinker->Notify(file);
  if (file) IvoxSavedInputFileLinked(file->name);
}

namespace {
// A size of 0 becomes 1 here and in ScratchFree alike, so a block is released with the size it was
// allocated with.
void* ScratchAlloc(u32 size) { return IvoxMemAlloc(size ? size : 1); }
void ScratchFree(void* p, u32 size) { IvoxMemFreeSize(p, size ? size : 1); }
constexpr IvoxValidateScratch kScratch = {ScratchAlloc, ScratchFree};

// The 32-bit test comes first, so MemMapAddr is reached only with addresses that fit. An empty
// block is tested as one byte, which still requires its address to lie in the map.
bool InMap(const void* p, u32 size) {
  return reinterpret_cast<uintptr_t>(p) <= 0xFFFFFFFFu && plat::MemMapContains(plat::MemMapAddr(p), size ? size : 1);
}

// Gives the delivered constant table and user data back to the host and leaves the record's state
// and fields alone. The movie block is not released here.
void Refuse(IvoxFile* file, const char* why, void* constants, void* userData) {
  IvoxReport("movie %s refused: %s", file->name.c_str(), why);
  if (gIvoxFuncs.pfnFreeConstantTable) gIvoxFuncs.pfnFreeConstantTable(constants);
  if (gIvoxFuncs.pfnFreeAnimation) gIvoxFuncs.pfnFreeAnimation(userData);
}
}  // namespace

// Without block lengths there are no bounds to validate offsets against, so this form accepts no
// movie.
void IvoxLoader::CompleteLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, void* constantTable, void* userData) {
  if (!file || !movieData) return;  // a failed load: the record stays loading
  Refuse(file.Get(), "no block sizes to check it against", constantTable, userData);
}

// Checks run from state to address range, alignment and contents, and the image is first written
// to in resolve, after all of them. A refused block therefore keeps its stored form. A block
// outside the map is fatal instead of refused.
void IvoxLoader::CompleteLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, u32 movieSize, void* constantTable,
                              u32 constantSize, void* userData) {
  if (!file || !movieData) return;  // a failed load: the record stays loading
  if (file->state != IvoxFile_Loading) {
    Refuse(file.Get(), "the file was not being loaded", constantTable, userData);
    return;
  }
  // Resolved pointers are 32-bit: the blocks must lie in the console map.
  if (!InMap(movieData, movieSize) || !InMap(constantTable, constantSize))
    IvoxFatal("movie %s delivered outside the console map", file->name.c_str());
  // The OR tests both addresses at once: 0x1000 and 0x2002 give 0x3002, whose low two bits are 2,
  // so the delivery is refused.
  if ((reinterpret_cast<uintptr_t>(movieData) | reinterpret_cast<uintptr_t>(constantTable)) & 3) {
    Refuse(file.Get(), "blocks not 4-byte aligned", constantTable, userData);
    return;
  }
  char why[160];
  // The validator fills the plan and resolve uses it up: the number of label slots to reserve, and
  // the stream entries in the order in which resolve meets the streams.
  IvoxLoadPlan plan(kScratch);
  if (!IvoxValidateImage(static_cast<const u8*>(movieData), movieSize, static_cast<const u8*>(constantTable),
                         constantSize, kScratch, why, sizeof why, nullptr, &plan)) {
    Refuse(file.Get(), why, constantTable, userData);
    return;
  }
  auto* movie = static_cast<u8*>(movieData);
  auto* constants = static_cast<u8*>(constantTable);
  file->state = IvoxFile_Resolved;
  // The constant table stores the root as an offset into the movie: a movie at 0x30000000 with
  // offset 0x40 has its root at 0x30000040.
  auto* root = IvoxCharacter::At(u32(reinterpret_cast<uintptr_t>(movie)) + W(constants + kConstRoot));
  IvoxCharacterAnimation::resolve(root, movie, constants, userData, plan);
  file->movieData = movieData;
  file->root = root;
  file->userData = userData;
  // The constant table serves only the resolve, so it goes back now. The movie block stays with
  // the record, because the root and the relocated pointers lie inside it.
  if (gIvoxFuncs.pfnFreeConstantTable) gIvoxFuncs.pfnFreeConstantTable(constantTable);
}

// ---------------------------------------------------------------------------
// Resolve, link and unresolve of a file image
// ---------------------------------------------------------------------------
namespace {
u32 Addr(const void* p) { return u32(reinterpret_cast<uintptr_t>(p)); }
u8* Ptr(u32 a) { return reinterpret_cast<u8*>(uintptr_t(a)); }
// Turns a stored offset into an address: with base 0x30000000, 0x120 becomes 0x30000120. Zero
// stays zero, so callers can test the result for null. It must run once per word, as a second call
// would add the base again.
void Relocate(u8* word, u32 base) {
  if (const u32 v = W(word)) SetW(word, v + base);
}
// The exact inverse of Relocate. Whatever has to be reached through the word must be visited
// first, since afterwards it holds an offset.
void Unrelocate(u8* word, u32 base) {
  if (const u32 v = W(word)) SetW(word, v - base);
}
// Host handles share the image's 32-bit slots.
void StoreHandle(u8* word, void* handle, const char* what) {
  // A wider handle would lose its upper half in the slot, and unresolve would later pass a wrong
  // value to the host's free functions.
  if (reinterpret_cast<uintptr_t>(handle) > 0xFFFFFFFFu)
    IvoxFatal("the host's %s handle %p does not fit a 32-bit slot", what, handle);
  SetW(word, Addr(handle));
}
void* Handle(const u8* word) { return Ptr(W(word)); }

// Label texts met while one file resolves: equal labels share one key text
// instead of one allocation per label.
class LabelKeys {
 public:
  // Only the first m_n keys were constructed in the raw block, so they are destroyed by hand,
  // while the block goes back at its full kMax size.
  ~LabelKeys() {
    for (u32 i = 0; i < m_n; ++i) m_keys[i].~KivStringC();
    if (m_keys) IvoxMemFreeSize(m_keys, kMax * u32(sizeof(KivStringC)));
  }
  // Tries the address memo, then the hash table, then adds an entry. The key array is never moved,
  // so a returned entry stays valid as long as this object; m_spare is the exception.
  const KivStringC& Key(const char* text) {
    // Images share their texts: the last text met usually comes again.
    const u32 memo = u32(reinterpret_cast<uintptr_t>(text) >> 2) & (kMemo - 1);
    // The memo index drops the two low address bits: text at 0x1004 uses (0x1004 >> 2) & 63 = 1.
    // Texts that share an index displace each other, so the full address is compared as well.
    if (m_memo[memo] && m_texts[m_memo[memo] - 1] == text) return m_keys[m_memo[memo] - 1];
    // FNV-1a over the bytes of the text. The stored hash is compared before strcmp, which spares
    // most string compares on colliding slots.
    u32 h = 2166136261u;
    for (const char* p = text; *p; ++p) h = (h ^ u8(*p)) * 16777619u;
    u32 i = h & (kSlots - 1);
    // Linear probing that wraps from slot 63 to 0. At most 48 of the 64 slots are filled, so an
    // empty one always ends the search.
    for (; m_slot[i]; i = (i + 1) & (kSlots - 1)) {
      const u32 k = m_slot[i] - 1;
      if (m_hash[k] == h && std::strcmp(m_texts[k], text) == 0) {
        // The entry now remembers this address for the memo test. Its text is equal, so later
        // strcmp calls give the same answer.
        m_texts[k] = text;
        m_memo[memo] = u8(k + 1);
        return m_keys[k];
      }
    }
    // Further texts are not entered in the table. They share m_spare, so such a reference holds
    // only until the next one is made.
    if (m_n == kMax) {
      m_spare = KivStringC(text);
      return m_spare;
    }
    if (!m_keys) m_keys = static_cast<KivStringC*>(IvoxMemAlloc(kMax * u32(sizeof(KivStringC))));
    m_texts[m_n] = text;
    m_hash[m_n] = h;
    new (&m_keys[m_n]) KivStringC(text);
    m_slot[i] = u8(++m_n);
    m_memo[memo] = u8(m_n);
    return m_keys[m_n - 1];
  }

 private:
  // The slot and memo sizes must be powers of two for the masks, kMax must stay below kSlots so
  // that probing ends, and entry numbers plus one must fit a byte.
  static constexpr u32 kMax = 48, kSlots = 64, kMemo = 64;
  // This array and m_hash are not cleared: slots and memo refer only to entries below m_n, which
  // are filled in.
  const char* m_texts[kMax];
  u32 m_hash[kMax];
  u8 m_slot[kSlots] = {};  // entry + 1, 0 for none
  u8 m_memo[kMemo] = {};   // by text address: entry + 1
  KivStringC* m_keys = nullptr;
  KivStringC m_spare;
  u32 m_n = 0;
};

// State of one walk over an image, in either direction; Stream chooses the direction by whether
// constants is null. The label table and plan fields are set only by resolve.
struct Ctx {
  u32 base;
  u8* movie;
  u8* constants;  // null when unresolving
  int counter;
  LabelKeys* labels = nullptr;
  IvoxHash* tables = nullptr;  // label tables of the file, one block (see LabelTables)
  // ResolveMovie takes one table per call, so the number counted in resolve must equal the number
  // of timelines it then visits.
  u32 nextTable = 0;
  IvoxHashItem* slots = nullptr;  // their slots, in the same block
  IvoxHashItem* slotsEnd = nullptr;
  const u32* plan = nullptr;  // the validator's stream entries, next first
  const u32* planEnd = nullptr;
};

// The label tables of a file's timelines (root first, then its sprites in
// table order) and their slots share one heap block behind a header that
// holds the counts of both, instead of two blocks each; the root's table is
// the first.
constexpr u32 kTablesHeader = 16;
// The tables start right after the header and the slots right after the tables, so sizes in
// multiples of 8 keep both runs 8-byte aligned without padding.
static_assert(sizeof(IvoxHash) % 8 == 0 && sizeof(IvoxHashItem) % 8 == 0);
u32 LabelBlockSize(u32 tables, u32 slots) {
  return kTablesHeader + tables * u32(sizeof(IvoxHash)) + slots * u32(sizeof(IvoxHashItem));
}
void NewLabelTables(u32 n, u32 slots, Ctx& c) {
  // Slots that would not fit one block's size: each table takes its own.
  if (u64(slots) * sizeof(IvoxHashItem) + u64(n) * sizeof(IvoxHash) + kTablesHeader > 0xFFFFFFFFu) slots = 0;
  auto* block = static_cast<u8*>(IvoxMemAlloc(LabelBlockSize(n, slots)));
  // The slot count is stored as settled above, possibly 0, so that DeleteLabelTables arrives at
  // the size that was allocated. The tables themselves stay raw memory until ResolveMovie
  // constructs them.
  std::memcpy(block, &n, 4);
  std::memcpy(block + 4, &slots, 4);
  c.tables = reinterpret_cast<IvoxHash*>(block + kTablesHeader);
  c.slots = reinterpret_cast<IvoxHashItem*>(block + kTablesHeader + n * u32(sizeof(IvoxHash)));
  c.slotsEnd = c.slots + slots;
  std::memset(static_cast<void*>(c.slots), 0, slots * sizeof(IvoxHashItem));
}
// Takes the root's table, since the header lies just before the first one. It runs no destructors,
// so UnresolveMovie must already have ended each table.
void DeleteLabelTables(IvoxHash* first) {
  u8* block = reinterpret_cast<u8*>(first) - kTablesHeader;
  u32 n, slots;
  std::memcpy(&n, block, 4);
  std::memcpy(&slots, block + 4, 4);
  IvoxMemFreeSize(block, LabelBlockSize(n, slots));
}

void Flush() {
  if (gpValuesToRelease && gpValuesToRelease->Count()) gpValuesToRelease->ReleaseValues();
}

// Resolve patches a stream through the plan, which holds its operands in
// the order the walk meets the streams; unresolve walks it.
void Stream(u8* word, Ctx& c) {
  if (!c.constants) {
    // The walk follows the word as a pointer, so the word turns back into an offset only
    // afterwards.
    IvoxActionInterpreter::unresolveStream(Ptr(W(word)), c.movie, &c.counter);
    Unrelocate(word, c.base);
    return;
  }
  Relocate(word, c.base);
  Flush();  // as the stream walk does before a stream
  // The returned position is where the next stream's entries begin. Leaving out or reordering a
  // Stream call in resolve would patch later streams with the wrong entries.
  c.plan = IvoxActionInterpreter::resolvePlanned(c.plan, c.planEnd, c.movie, c.constants, &c.counter);
}

// The label table's frame numbers: equal numbers share one pooled integer.
IvoxValue* FrameNumber(int f) {
  IvoxResolveCache* cache = IvoxResolveCache::Current();
  // The type index fills the upper 32 bits and the frame number the lower, so frame 5 cannot match
  // a cached value of another type. Without a current cache each call creates a new integer.
  const u64 key = u64(IvoxVFT_Integer) << 32 | u32(f);
  if (IvoxValue* v = cache ? cache->Find(key) : nullptr) return v;
  IvoxValue* v = IvoxInteger::Create(f);
  if (cache) cache->Add(key, v);
  return v;
}

// Works from the outside in: a pointer is relocated before it is followed, first the frames, then
// each frame's controls, then what a control refers to. Labels are collected on the way and
// entered in the table at the end.
void ResolveMovie(u8* movie, Ctx& c) {
  // Labels are kept until the walk ends, so the table is made at its size
  // (growing it copies every key).
  struct Label {
    const char* text;
    int frame;
  };
  Label inlineLabels[32];
  Label* found = inlineLabels;
  u32 nLabels = 0, capacity = 32;
  Relocate(movie + kMovieFrames, c.base);
  u8* frames = Ptr(W(movie + kMovieFrames));
  for (u32 f = 0, nf = W(movie + kMovieFrameCount); f < nf; ++f) {
    u8* frame = frames + f * kFrameSize;
    Relocate(frame + kFrameControls, c.base);
    u8* ctls = Ptr(W(frame + kFrameControls));
    for (u32 k = 0, nk = W(frame + kFrameControlCount); k < nk; ++k) {
      Relocate(ctls + 4 * k, c.base);
      u8* ctl = Ptr(W(ctls + 4 * k));
      switch (W(ctl)) {
        case kCtlAction: Stream(ctl + kCtlStream, c); break;
        case kCtlLabel: {
          Relocate(ctl + kCtlStream, c.base);
          // The first 32 labels stay on the stack. The 33rd moves them to a heap array of 64, and
          // later growth frees the previous heap array but never the stack one.
          if (nLabels == capacity) {
            auto* grown = static_cast<Label*>(IvoxMemAlloc(2 * capacity * u32(sizeof(Label))));
            std::memcpy(static_cast<void*>(grown), found, nLabels * sizeof(Label));
            if (found != inlineLabels) IvoxMemFreeSize(found, capacity * u32(sizeof(Label)));
            found = grown;
            capacity *= 2;
          }
          found[nLabels++] = {reinterpret_cast<const char*>(Ptr(W(ctl + kCtlStream))), int(f)};
          break;
        }
        case kCtlPlace: {
          Relocate(ctl + kPlaceName, c.base);
          Relocate(ctl + kPlaceClipActions, c.base);
          // A control without clip actions keeps 0 through Relocate and so gives null here.
          if (u8* clip = Ptr(W(ctl + kPlaceClipActions))) {
            Relocate(clip + kClipEntries, c.base);
            u8* entries = Ptr(W(clip + kClipEntries));
            for (u32 i = 0, n = W(clip + kClipCount); i < n; ++i) Stream(entries + i * kClipEntrySize + kClipEntryStream, c);
          }
          break;
        }
        case kCtlInitActions: Stream(ctl + kInitStream, c); break;
        default: break;
      }
    }
  }
  // Asks for twice the number of labels, but at least 2: five labels ask for 10, none or one for
  // 2. The table is constructed in the next place of the shared block.
  auto* labels = ::new (c.tables + c.nextTable++) IvoxHash(nLabels > 1 ? int(nLabels) * 2 : 2);
  SetW(movie + kMovieLabels, Addr(labels));
  // A table without labels stays without slots, as one made on its own.
  if (nLabels && c.slotsEnd - c.slots >= labels->Capacity()) {
    // Slots are handed out in timeline order and must be attached before the first Set. If too few
    // remain in the block, the table is left without outside slots.
    labels->UseOutsideSlots(c.slots);
    c.slots += labels->Capacity();
  }
  for (u32 i = 0; i < nLabels; ++i) labels->Set(&c.labels->Key(found[i].text), FrameNumber(found[i].frame));
  labels->DropUnusedOutsideSlots();
  if (found != inlineLabels) IvoxMemFreeSize(found, capacity * u32(sizeof(Label)));
}

// Works from the inside out, the reverse of ResolveMovie: everything below a pointer is put back
// while the pointer can still be followed.
void UnresolveMovie(u8* movie, Ctx& c) {
  u8* frames = Ptr(W(movie + kMovieFrames));
  for (u32 f = 0, nf = W(movie + kMovieFrameCount); f < nf; ++f) {
    u8* frame = frames + f * kFrameSize;
    u8* ctls = Ptr(W(frame + kFrameControls));
    for (u32 k = 0, nk = W(frame + kFrameControlCount); k < nk; ++k) {
      u8* ctl = Ptr(W(ctls + 4 * k));
      switch (W(ctl)) {
        case kCtlAction: Stream(ctl + kCtlStream, c); break;
        case kCtlLabel: Unrelocate(ctl + kCtlStream, c.base); break;
        case kCtlPlace: {
          Unrelocate(ctl + kPlaceName, c.base);
          if (u8* clip = Ptr(W(ctl + kPlaceClipActions))) {
            u8* entries = Ptr(W(clip + kClipEntries));
            for (u32 i = 0, n = W(clip + kClipCount); i < n; ++i) Stream(entries + i * kClipEntrySize + kClipEntryStream, c);
            Unrelocate(clip + kClipEntries, c.base);
          }
          Unrelocate(ctl + kPlaceClipActions, c.base);
          break;
        }
        case kCtlInitActions: {
          // A spent control keeps its index under bit 31.
          Stream(ctl + kInitStream, c);
          const u32 index = W(ctl + kInitSprite);
          // Clears the mark, so 0x80000003 becomes 3. The value 0xFFFFFFFF is left whole, as
          // masking it would give 0x7FFFFFFF.
          if (index != 0xFFFFFFFFu) SetW(ctl + kInitSprite, index & 0x7FFFFFFFu);
          break;
        }
        default: break;
      }
      Unrelocate(ctls + 4 * k, c.base);
    }
    Unrelocate(frame + kFrameControls, c.base);
  }
  Unrelocate(movie + kMovieFrames, c.base);
  // Only the destructor runs, because the table's memory belongs to the shared block, which
  // unresolve frees at its end.
  reinterpret_cast<IvoxHash*>(Ptr(W(movie + kMovieLabels)))->~IvoxHash();
  SetW(movie + kMovieLabels, 0);
}

u8* Table(const IvoxCharacter* root) { return root->Pointer(kRootCharTable); }
u32 Count(const IvoxCharacter* root) { return root->Word(kRootCharCount); }
}  // namespace

// Reads the reference that resolve stored in the import record. The caller gets a plain pointer
// without a count of its own, and null once unresolve has cleared the slot.
IvoxFile* IvoxCharacterAnimation::ImportFile(const IvoxCharacter* root, int import) {
  return reinterpret_cast<IvoxFile*>(Ptr(W(root->Pointer(kRootImports) + u32(import) * kImportSize + kImportRef)));
}

// Once linked, an import's table slot points at a record in another file's image. link and
// unresolve ask here so that they do not patch that record.
int IvoxCharacterAnimation::_isImport(const IvoxCharacter* root, int index) {
  const u8* imports = root->Pointer(kRootImports);
  for (u32 i = 0, n = root->Word(kRootImportCount); i < n; ++i)
    if (W(imports + i * kImportSize + kImportIndex) == u32(index)) return 1;
  return 0;
}

// Turns an address back into a table index by linear search. If two slots hold the same address
// the lower index is returned; an address that is in no slot gives -1.
int IvoxCharacterAnimation::_unmapCharacter(const IvoxCharacter* root, const IvoxCharacter* ch) {
  const u8* table = Table(root);
  const u32 a = Addr(ch);
  for (u32 i = 0, n = Count(root); i < n; ++i)
    if (W(table + 4 * i) == a) return int(i);
  return -1;
}

// Turns a validated image from offsets into addresses in place, loads the host's handles and
// requests the imported files. References between characters remain table indexes until link. The
// image must be in its stored form, since a second run would add the base twice.
void IvoxCharacterAnimation::resolve(IvoxCharacter* rootChar, u8* movie, u8* constants, void* userData,
                                     const IvoxLoadPlan& plan) {
  ++gIvoxImageGeneration;
  u8* root = rootChar->Bytes();
  IvoxResolveCache cache;
  LabelKeys labels;
  Ctx c{Addr(movie), movie, constants, 0, &labels};
  c.plan = plan.Words();
  c.planEnd = plan.Words() + plan.Size();
  {
    // Counts the timelines before anything is relocated, so offsets are added to movie by hand.
    // The two types must match the cases below that call ResolveMovie, as each call uses up one
    // table.
    u32 timelines = 0;
    const u8* stored = movie + W(root + kRootCharTable);
    for (u32 i = 0, n = W(root + kRootCharCount); i < n; ++i)
      if (const u32 off = W(stored + 4 * i)) timelines += W(movie + off) == kSprite || W(movie + off) == kAnimation;
    NewLabelTables(timelines, plan.LabelSlots(), c);
  }
  // The items pointer is made an address for the stream patching and turned back near the end,
  // before CompleteLoad returns the table to the host.
  if (const u32 items = W(constants + kConstItems)) SetW(constants + kConstItems, items + Addr(constants));
  SetW(root + kRootCounter, 0);
  Relocate(root + kRootCharTable, c.base);
  Relocate(root + kRootExports, c.base);
  u8* exports = Ptr(W(root + kRootExports));
  const u32 nExports = W(root + kRootExportCount);
  // Export names come before the characters because the sound case passes them to the host.
  for (u32 i = 0; i < nExports; ++i) Relocate(exports + i * kExportSize + kExportName, c.base);
  u8* table = Ptr(W(root + kRootCharTable));
  for (u32 i = 0, n = W(root + kRootCharCount); i < n; ++i) {
    u8* slot = table + 4 * i;
    if (!W(slot)) continue;
    Relocate(slot, c.base);
    u8* rec = Ptr(W(slot));
    // Slot 0 is relocated in the first turn of the loop, so from then on W(table) is an address
    // and the records point to the character in the first slot.
    SetW(rec + kRoot, W(table));
    switch (W(rec)) {
      case kShape: StoreHandle(rec + kShapeHandle, gIvoxFuncs.pfnLoadRenderingUnit(userData, int(i)), "rendering unit"); break;
      case kEditText:
        Relocate(rec + kTextInitial, c.base);
        Relocate(rec + kTextVariable, c.base);
        break;
      case kFont:
        Relocate(rec + kFontName, c.base);
        Relocate(rec + kFontGlyphs, c.base);
        break;
      case kButton: {
        Relocate(rec + kButtonVerts, c.base);
        Relocate(rec + kButtonTris, c.base);
        Relocate(rec + kButtonRecords, c.base);
        Relocate(rec + kButtonActions, c.base);
        u8* acts = Ptr(W(rec + kButtonActions));
        for (u32 a = 0, na = W(rec + kButtonActionCount); a < na; ++a)
          Stream(acts + a * kButtonActionSize + kButtonActionStream, c);
        Relocate(rec + kButtonSounds, c.base);
        break;
      }
      case kSprite:
      case kAnimation: ResolveMovie(rec + kMovie, c); break;
      case kSound: {
        // The loop does not stop at a match, so the last export of this index gives the name. A
        // sound that is not exported is loaded with a null name.
        const char* name = nullptr;
        for (u32 e = 0; e < nExports; ++e)
          if (W(exports + e * kExportSize + kExportIndex) == i)
            name = reinterpret_cast<const char*>(Ptr(W(exports + e * kExportSize + kExportName)));
        StoreHandle(rec + kHandle, gIvoxFuncs.pfnLoadSound(userData, int(i), name), "sound");
        break;
      }
      case kImage: StoreHandle(rec + kHandle, gIvoxFuncs.pfnLoadTexture(userData, int(i)), "texture"); break;
      case kStaticText: {
        Relocate(rec + kStaticRecords, c.base);
        u8* recs = Ptr(W(rec + kStaticRecords));
        for (u32 r = 0, nr = W(rec + kStaticRecordCount); r < nr; ++r)
          Relocate(recs + r * kStaticRecordSize + kStaticRecGlyphs, c.base);
        break;
      }
      default: break;
    }
  }
  Relocate(root + kRootImports, c.base);
  u8* imports = Ptr(W(root + kRootImports));
  for (u32 i = 0, n = W(root + kRootImportCount); i < n; ++i) {
    u8* imp = imports + i * kImportSize;
    Relocate(imp + kImportFile, c.base);
    Relocate(imp + kImportName, c.base);
    IvoxSharedPtr<IvoxFile> f = gpLoader->Load(KivStringC(reinterpret_cast<const char*>(Ptr(W(imp + kImportFile)))));
    // The import record keeps its own counted reference after f goes out of scope; unresolve drops
    // it.
    IvoxSharedPtrIncRef(f.Get());
    SetW(imp + kImportRef, Addr(f.Get()));
  }
  if (const u32 items = W(constants + kConstItems)) SetW(constants + kConstItems, items - Addr(constants));
  SetW(root + kRootCounter, u32(c.counter));
}

// Expects every import to be Linked, as AllImportsAvailable has checked. The imported addresses
// must enter the table first, because the second loop copies references out of it.
void IvoxCharacterAnimation::link(IvoxCharacter* rootChar, void* userData) {
  ++gIvoxImageGeneration;
  u8* root = rootChar->Bytes();
  u8* table = Table(rootChar);
  u8* imports = Ptr(W(root + kRootImports));
  for (u32 i = 0, n = W(root + kRootImportCount); i < n; ++i) {
    u8* imp = imports + i * kImportSize;
    const char* want = reinterpret_cast<const char*>(Ptr(W(imp + kImportName)));
    const IvoxFile* f = reinterpret_cast<const IvoxFile*>(Ptr(W(imp + kImportRef)));
    const auto* other = static_cast<const IvoxCharacter*>(f->root);
    // Stays 0 when no export has the wanted name, so references to that import become null. The
    // compare is case sensitive and the first match counts.
    u32 found = 0;
    const u8* exports = other->Pointer(kRootExports);
    for (u32 e = 0, ne = other->Word(kRootExportCount); e < ne; ++e) {
      const u8* ex = exports + e * kExportSize;
      if (std::strcmp(reinterpret_cast<const char*>(Ptr(W(ex + kExportName))), want) == 0) {
        found = W(Table(other) + 4 * W(ex + kExportIndex));
        break;
      }
    }
    SetW(table + 4 * W(imp + kImportIndex), found);
  }
  // Replaces an index by the address in that slot: a glyph word of 7 becomes the contents of slot
  // 7. It must run once per word, since afterwards the word is no index.
  auto ref = [&](u8* word) { SetW(word, W(table + 4 * W(word))); };
  for (u32 i = 0, n = Count(rootChar); i < n; ++i) {
    u8* rec = Ptr(W(table + 4 * i));
    if (!rec || _isImport(rootChar, int(i))) continue;
    switch (W(rec)) {
      case kButton: {
        u8* recs = Ptr(W(rec + kButtonRecords));
        for (u32 r = 0, nr = W(rec + kButtonRecordCount); r < nr; ++r) ref(recs + r * kButtonRecordSize + kButtonRecordChar);
        // A sound word of 0 means no sound, so it is not looked up as character 0. unresolve makes
        // the same test.
        if (u8* sounds = Ptr(W(rec + kButtonSounds)))
          for (u32 s = 0; s < kButtonSoundSlots; ++s)
            if (W(sounds + 4 * s)) ref(sounds + 4 * s);
        break;
      }
      case kFont: {
        u8* glyphs = Ptr(W(rec + kFontGlyphs));
        for (u32 g = 0, ng = W(rec + kFontGlyphCount); g < ng; ++g) ref(glyphs + 4 * g);
        break;
      }
      case kImage: gIvoxFuncs.pfnBindTexture(userData, int(i), Handle(rec + kHandle)); break;
      case kMorph:
        ref(rec + kMorphStart);
        ref(rec + kMorphEnd);
        break;
      default: break;
    }
  }
}

// Returns the image to its stored form. Pointers that still serve a search or a walk are turned
// back last, so the character table outlives the records' own fields. The linked flag tells
// whether references are addresses or still indexes.
void IvoxCharacterAnimation::unresolve(IvoxCharacter* rootChar, u8* movie, bool linked) {
  ++gIvoxImageGeneration;
  u8* root = rootChar->Bytes();
  Ctx c{Addr(movie), movie, nullptr, 0};
  u8* table = Table(rootChar);
  const u32 count = Count(rootChar);
  // Must be read now: UnresolveMovie sets this word to 0, and the block is freed only at the very
  // end.
  auto* labelTables = reinterpret_cast<IvoxHash*>(Ptr(W(root + kMovie + kMovieLabels)));
  // A file that never linked still holds indexes where links would be.
  auto unmap = [&](u8* word) {
    // The address found in slot 7 becomes 7 again. The search needs the table as link left it, so
    // it has to come before import slots are cleared and the others turned back into offsets.
    if (linked) SetW(word, u32(_unmapCharacter(rootChar, IvoxCharacter::At(W(word)))));
  };
  for (u32 i = 0; i < count; ++i) {
    u8* rec = Ptr(W(table + 4 * i));
    if (!rec || _isImport(rootChar, int(i))) continue;
    if (W(rec) == kButton) {
      if (u8* sounds = Ptr(W(rec + kButtonSounds)))
        for (u32 s = 0; s < kButtonSoundSlots; ++s)
          if (W(sounds + 4 * s)) unmap(sounds + 4 * s);
      Unrelocate(rec + kButtonSounds, c.base);
    } else if (W(rec) == kMorph) {
      unmap(rec + kMorphStart);
      unmap(rec + kMorphEnd);
    }
  }
  for (u32 i = 0; i < count; ++i) {
    u8* rec = Ptr(W(table + 4 * i));
    if (!rec || _isImport(rootChar, int(i))) continue;
    switch (W(rec)) {
      case kShape:
        gIvoxFuncs.pfnFreeRenderingUnit(Handle(rec + kShapeHandle));
        // The slot gets the character's own index in place of the released handle, as the sound
        // and image cases do too.
        SetW(rec + kShapeHandle, i);
        break;
      case kEditText:
        Unrelocate(rec + kTextInitial, c.base);
        Unrelocate(rec + kTextVariable, c.base);
        break;
      case kFont: {
        Unrelocate(rec + kFontName, c.base);
        u8* glyphs = Ptr(W(rec + kFontGlyphs));
        for (u32 g = 0, ng = W(rec + kFontGlyphCount); g < ng; ++g) unmap(glyphs + 4 * g);
        Unrelocate(rec + kFontGlyphs, c.base);
        break;
      }
      case kButton: {
        Unrelocate(rec + kButtonVerts, c.base);
        Unrelocate(rec + kButtonTris, c.base);
        u8* recs = Ptr(W(rec + kButtonRecords));
        for (u32 r = 0, nr = W(rec + kButtonRecordCount); r < nr; ++r) unmap(recs + r * kButtonRecordSize + kButtonRecordChar);
        Unrelocate(rec + kButtonRecords, c.base);
        u8* acts = Ptr(W(rec + kButtonActions));
        for (u32 a = 0, na = W(rec + kButtonActionCount); a < na; ++a)
          Stream(acts + a * kButtonActionSize + kButtonActionStream, c);
        Unrelocate(rec + kButtonActions, c.base);
        break;
      }
      case kSprite:
      case kAnimation: UnresolveMovie(rec + kMovie, c); break;
      case kSound:
        gIvoxFuncs.pfnFreeSound(Handle(rec + kHandle));
        SetW(rec + kHandle, i);
        break;
      case kImage:
        gIvoxFuncs.pfnFreeTexture(Handle(rec + kHandle));
        SetW(rec + kHandle, i);
        break;
      case kStaticText: {
        u8* recs = Ptr(W(rec + kStaticRecords));
        for (u32 r = 0, nr = W(rec + kStaticRecordCount); r < nr; ++r)
          Unrelocate(recs + r * kStaticRecordSize + kStaticRecGlyphs, c.base);
        Unrelocate(rec + kStaticRecords, c.base);
        break;
      }
      default: break;
    }
  }
  u8* imports = Ptr(W(root + kRootImports));
  const u32 nImports = W(root + kRootImportCount);
  for (u32 i = 0; i < nImports; ++i) {
    u8* imp = imports + i * kImportSize;
    auto* f = reinterpret_cast<IvoxFile*>(Ptr(W(imp + kImportRef)));
    // Cleared before the count drops, because the release may delete the imported file and run its
    // unresolve from here.
    SetW(imp + kImportRef, 0);
    // Emptying the slot makes the next loop skip it. Otherwise that loop would write to the
    // imported file's record and subtract this image's base from a foreign address.
    SetW(table + 4 * W(imp + kImportIndex), 0);
    if (f && IvoxSharedPtrDecRef(f) == 0) IvoxSharedPtrDelete(f);
  }
  for (u32 i = 0; i < count; ++i) {
    u8* slot = table + 4 * i;
    if (!W(slot)) continue;
    // Written while the slot is still an address; the next line turns it into an offset.
    SetW(Ptr(W(slot)) + kRoot, kRootAfterUnresolve);
    Unrelocate(slot, c.base);
  }
  Unrelocate(root + kRootCharTable, c.base);
  for (u32 i = 0; i < nImports; ++i) {
    Unrelocate(imports + i * kImportSize + kImportFile, c.base);
    Unrelocate(imports + i * kImportSize + kImportName, c.base);
  }
  u8* exports = Ptr(W(root + kRootExports));
  for (u32 i = 0, n = W(root + kRootExportCount); i < n; ++i) Unrelocate(exports + i * kExportSize + kExportName, c.base);
  Unrelocate(root + kRootImports, c.base);
  Unrelocate(root + kRootExports, c.base);
  SetW(root + kRootCounter, 0);
  DeleteLabelTables(labelTables);
}

// ---------------------------------------------------------------------------
// Linker
// ---------------------------------------------------------------------------
IvoxLinker::~IvoxLinker() {
  ClearLinked();
  while (Request* r = m_pRequests) {
    // The request is unlinked and freed before its file is released, so a deletion triggered here
    // finds the list in order.
    m_pRequests = r->next;
    IvoxFile* f = r->file;
    IvoxMemFreeSize(r, sizeof(Request));
    if (IvoxSharedPtrDecRef(f) == 0) IvoxSharedPtrDelete(f);
  }
}

// The list is reset to its empty inline form before the references are dropped, so code run by a
// deletion sees no linked files. A heap array is freed only after the loop has read it.
void IvoxLinker::ClearLinked() {
  const int n = m_iLinked;
  IvoxFile** files = m_ppLinked;
  const int capacity = m_iLinkedCapacity;
  m_ppLinked = m_inline;
  m_iLinked = 0;
  m_iLinkedCapacity = 2;
  for (int i = 0; i < n; ++i)
    if (IvoxSharedPtrDecRef(files[i]) == 0) IvoxSharedPtrDelete(files[i]);
  if (files != m_inline) IvoxMemFree(files);
  (void)capacity;
}

// A file is listed once, with one reference that ClearLinked drops. Update then places it for the
// requests waiting on it.
void IvoxLinker::Notify(IvoxFile* file) {
  for (int i = 0; i < m_iLinked; ++i)
    if (m_ppLinked[i] == file) return;
  // Grows one entry early: the inline capacity of 2 takes one file, the second moves the list to a
  // capacity of 4, and the fourth to 8.
  if (m_iLinked + 1 >= m_iLinkedCapacity) {
    int capacity = m_iLinkedCapacity * 2;
    if (capacity < m_iLinked + 2) capacity = m_iLinked + 2;
    auto* grown = static_cast<IvoxFile**>(IvoxMemAlloc(u32(capacity + 1) * u32(sizeof(IvoxFile*))));
    for (int i = 0; i < m_iLinked; ++i) grown[i] = m_ppLinked[i];
    if (m_ppLinked != m_inline) IvoxMemFree(m_ppLinked);
    m_ppLinked = grown;
    m_iLinkedCapacity = capacity;
  }
  IvoxSharedPtrIncRef(file);
  m_ppLinked[m_iLinked++] = file;
}

void IvoxLinker::Load(const KivStringC& name, const KivStringC& target) {
  IvoxValue* t = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), target.c_str());
  // A target that does not resolve to a movie clip from level 0 ends the call before anything is
  // cleared or requested.
  if (!t || !t->isMovieClipHandle()) return;
  auto* handle = static_cast<IvoxCIH*>(t);
  // Keeps the handle alive while its contents are cleared and an older request is removed.
  handle->AddRef();
  IvoxSharedPtr<IvoxFile> file;
  if (name.Size() != 0) {
    file = gpLoader->IsLoaded(name);
    if (file)
      Notify(file.Get());
    else
      file = gpLoader->Load(name);
  }
  // The target is emptied at once, also while the file still loads.
  handle->ClearCIH(true);
  handle->setVtblIndex(IvoxVFT_CharacterLevelInst);
  handle->setIsDefined(1);
  // Must come before the new request is added, since it removes the first request for this target.
  // With an empty name no new request follows, so the target simply stays cleared.
  CancelLoad(handle);  // a newer request replaces an older one
  if (file) {
    auto* r = static_cast<Request*>(IvoxMemAlloc(sizeof(Request)));
    r->file = file.Get();
    IvoxSharedPtrIncRef(r->file);
    // The request counts a reference on its file but none on the target, so it must be cancelled
    // before the clip goes away.
    r->target = handle;
    r->done = 0;
    r->next = m_pRequests;
    m_pRequests = r;
  }
  handle->Release();
}

// One match is enough, as Load keeps a single request per target. Finished requests are removed
// the same way.
void IvoxLinker::CancelLoad(IvoxCIH* target) {
  for (Request** link = &m_pRequests; *link; link = &(*link)->next) {
    if ((*link)->target == target) {
      Request* r = *link;
      *link = r->next;
      IvoxFile* f = r->file;
      IvoxMemFreeSize(r, sizeof(Request));
      if (IvoxSharedPtrDecRef(f) == 0) IvoxSharedPtrDelete(f);
      return;
    }
  }
}

// Includes requests already placed, which stay in the list until they are cancelled or the linker
// goes; PendingRequests leaves them out.
int IvoxLinker::NumRequests() const {
  int n = 0;
  for (Request* r = m_pRequests; r; r = r->next) ++n;
  return n;
}
int IvoxLinker::PendingRequests() const {
  int n = 0;
  for (Request* r = m_pRequests; r; r = r->next) n += r->done ? 0 : 1;
  return n;
}

// Scripts that run while a movie is placed may change the requests: the walk
// starts over after each placement.
void IvoxLinker::Update() {
  // Runs first, so files it links are reported through Notify and can be placed in this same call.
  gpLoader->Update();
  // Playback holds placements until the log and the loads agree.
  if (IvoxSavedInputHoldsPlacement()) return;
  const bool any = m_iLinked > 0;
  // The count is read again on each turn, so a file that a script adds through Load during a
  // placement is handled in the same run.
  for (int i = 0; i < m_iLinked; ++i) {
    IvoxFile* file = m_ppLinked[i];
    for (bool again = true; again;) {
      again = false;
      for (Request* r = m_pRequests; r; r = r->next) {
        if (r->file != file || r->done) continue;
        IvoxCIH* target = r->target;
        // Marked before scripts can run, so the restarted walk does not pick it again. The request
        // is not touched after this, because a script may cancel and free it; target and file are
        // used instead.
        r->done = 1;
        target->AddRef();
        target->ClearCIH(true);
        auto* inst = new IvoxCharacterAnimationInst(IvoxSharedPtr<IvoxFile>(file));
        inst->m_pCharacter = static_cast<IvoxCharacter*>(file->root);
        target->m_pInstance = inst;
        target->m_uSpriteInst = 1;
        target->setVtblIndex(IvoxVFT_CharacterAnimationInst);
        target->setIsDefined(1);
        target->doInitActions();
        // The init actions may have replaced the instance, for example by loading another movie
        // into this clip; the first tick is then left out.
        if (target->m_pInstance == inst) target->tick();
        if (gIvoxFuncs.pfnLoadAnimationCompleted)
          gIvoxFuncs.pfnLoadAnimationCompleted(file->name.c_str(), target->m_name.c_str());
        IvoxSavedInputRecordLinked(file->name);
        target->Release();
        again = true;
        break;
      }
    }
  }
  if (any) {
    // The references are dropped only after all placements, as the loop reads files from this
    // list.
    ClearLinked();
    if (gpPool) gpPool->runActions();
  }
  IvoxSavedInputPlacementDone();
}
