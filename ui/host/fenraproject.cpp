// The UI project (groups of movie files found by name hash) and one loaded
// movie with its asset table.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "platform/byteorder.h"
#include "ui/host/fenra.h"

namespace {
constexpr s32 kDefaultDevice = 44;
char s_lastMessage[256];
}  // namespace

// The text is the latest report, cut to 255 characters and without the "vui: " prefix. The pointer
// leads to one static buffer, so the next FenraReport overwrites it; it is empty before the first
// report.
const char* FenraLastMessage() { return s_lastMessage; }

void (*g_fenraLog)(const char* line) = nullptr;
void FenraSetLogFunc(void (*log)(const char* line)) { g_fenraLog = log; }

// Stores the message for FenraLastMessage first, then passes it to the log function, or to stderr
// when none is set. The line buffer holds the longest stored text: 5 prefix characters, 255 of
// message and the NUL make 261 of 272 bytes.
void FenraReport(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(s_lastMessage, sizeof s_lastMessage, fmt, ap);
  va_end(ap);
  char line[272];
  std::snprintf(line, sizeof line, "vui: %s", s_lastMessage);
  if (g_fenraLog)
    g_fenraLog(line);
  else
    std::fprintf(stderr, "%s\n", line);
}

// Unlike FenraReport, a trace is dropped when no log function is set, and it leaves the last
// message alone. Text past 388 characters is cut.
void FenraTrace(const char* text) {
  if (!g_fenraLog) return;
  char line[400];
  std::snprintf(line, sizeof line, "vui: trace %s", text);
  g_fenraLog(line);
}

// ---------------------------------------------------------------------------
// Name hash and table checks
// ---------------------------------------------------------------------------
u32 FenraProject::HashMovieName(const char* name) {
  // The scan runs backwards and keeps at most the last three path parts, so "a/b/c/d" is hashed as
  // "b\c\d". A dot ends it sooner and is skipped together with the character after it:
  // "..\menu\main" is hashed as "menu\main".
  const size_t len = std::strlen(name);
  size_t start = 0;
  int separators = 3;
  for (size_t i = len; i-- > 0;) {
    const char c = name[i];
    if (c == '.') {
      // A name that ends in the dot has nothing two places on; the clamp to len then hashes an
      // empty range instead of starting past the end.
      start = i + 2 <= len ? i + 2 : len;
      break;
    }
    if ((c == '/' || c == '\\') && --separators == 0) {
      start = i + 1;
      break;
    }
  }
  // FNV-1, multiply before xor. Letters are lowered and slashes turned to backslashes first, so
  // "UI/Main" and "ui\main" give the same key. The keys in the project table must come from this
  // same rule, or FindMovie misses them.
  u32 h = 0x811C9DC5u;
  for (size_t i = start; i < len; ++i) {
    u8 c = u8(name[i]);
    if (c >= 'A' && c <= 'Z') c = u8(c - 'A' + 'a');
    if (c == '/') c = '\\';
    h = (h * 16777619u) ^ c;
  }
  return h;
}

// Returns null for a usable table, else the reason for refusing it. OpenTable relies on this
// before it rewrites the table in place: a 12-byte header, 12-byte group records, 16-byte movie
// records and the group names, all big-endian.
const char* FenraProject::CheckTable(const u8* d, u32 size) {
  if (!d || size < 12) return "table shorter than its header";
  const u32 groups = plat::be16(d), movies = plat::be16(d + 2);
  const u32 go = plat::be32(d + 4), mo = plat::be32(d + 8);
  if ((go & 3) || (mo & 3)) return "records not 4-aligned";
  // Dividing the room left by the record size, rather than multiplying the count, keeps the
  // comparison free of overflow. The order matters too: size - go is only computed once go is
  // known not to exceed size.
  if (go < 12 || go > size || (size - go) / 12 < groups) return "group records outside the table";
  if (mo < 12 || mo > size || (size - mo) / 16 < movies) return "movie records outside the table";
  // Both ranges are half open, so touching is allowed: two groups at offset 12 end at 36, and
  // movie records may start at 36. An overlap would let the rewriting of one kind destroy the
  // other before it is read.
  if (groups && movies && go < mo + movies * 16 && mo < go + groups * 12) return "group and movie records overlap";
  for (u32 g = 0; g < groups; ++g) {
    const u8* r = d + go + g * 12;
    const u32 name = plat::be32(r);
    // The name must also find its terminating NUL before the table ends, since it is later used in
    // place as a C string.
    if (name >= size || !std::memchr(d + name, 0, size - name)) return "group name outside the table";
    if (name < 12 || (name < go + groups * 12 && name + 1 > go) || (movies && name < mo + movies * 16 && name >= mo))
      return "group name inside the records";
  }
  u32 prev = 0;
  for (u32 m = 0; m < movies; ++m) {
    const u8* r = d + mo + m * 16;
    const u32 key = plat::be32(r);
    // FindMovie searches by halves and needs ascending keys; the strict comparison also rules out
    // duplicates. The first key is exempt, as it has no predecessor and may be 0.
    if (m && key <= prev) return "movie keys not ascending";
    prev = key;
    if (plat::be16(r + 4) >= groups) return "movie of a group that does not exist";
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Open and close
// ---------------------------------------------------------------------------
bool FenraProject::Open(const char* file, u32 heapID) {
  Close();
  ResFileT* f = ResOpenDevice(file, kDefaultDevice);
  if (!f) {
    FenraReport("project %s cannot be opened", file);
    return false;
  }
  // The table is resource 0 of the project file. A file without resources gives size 0 and takes
  // the failure path below.
  const u32 size = ResGetNumResources(f) ? ResGetSize(f, 0) : 0;
  void* buf = size ? MemHAllocMem(heapID, size, 0, 0) : nullptr;
  const bool loaded = buf && ResLoadToBuffer(f, 0, buf);
  ResClose(f);
  if (!loaded) {
    if (buf) MemFree(buf);
    FenraReport("project %s: table cannot be read", file);
    return false;
  }
  // The buffer now belongs to OpenTable, which frees it on refusal; after success Close does.
  return OpenTable(buf, size);
}

// Takes ownership of the table in every case. The project becomes open only at the end, when
// m_pProjFile is set, so a failure on the way leaves it closed.
bool FenraProject::OpenTable(void* table, u32 size) {
  Close();
  auto* d = static_cast<u8*>(table);
  if (const char* why = CheckTable(d, size)) {
    FenraReport("project refused: %s", why);
    MemFree(table);
    return false;
  }
  // To host order, then relocate the offsets (the buffer is in the low map).
  const u16 groups = plat::be16(d), movies = plat::be16(d + 2);
  // All four header values are read before the struct below is written over the same bytes.
  const u32 go = plat::be32(d + 4), mo = plat::be32(d + 8);
  auto* t = static_cast<FenraProjFileT*>(table);
  t->uNumGroups = groups;
  t->uNumMovies = movies;
  t->aGroups = reinterpret_cast<FenraProjGroupT*>(d + go);
  t->aMovies = reinterpret_cast<FenraProjMovieT*>(d + mo);
  for (u32 g = 0; g < groups; ++g) {
    u8* r = d + go + g * 12;
    FenraProjGroupT* rec = &t->aGroups[g];
    // The name offset is fetched before the record's other fields are stored, because source and
    // destination are the same 12 bytes.
    const u32 name = plat::be32(r);
    rec->strFileName = reinterpret_cast<const char*>(d + name);
    rec->uRefCount = rec->uPreloadCount = 0;
    rec->resFile = 0;
  }
  for (u32 m = 0; m < movies; ++m) {
    u8* r = d + mo + m * 16;
    // Built aside and copied over at the end, since the fields would otherwise overwrite
    // big-endian values still to be read. The empty initializer also sets the counts and the file
    // handle to zero.
    FenraProjMovieT rec{};
    rec.uKey = plat::be32(r);
    rec.uGroupIdx = plat::be16(r + 4);
    rec.uResourceIdx = plat::be16(r + 6);
    std::memcpy(r, &rec, sizeof rec);
  }
  // One array holds the open files: group g in slot g, movie i in slot groups + i. With 3 groups,
  // movie 2 uses slot 5. Records store slot + 1, so that 0 can mean "not open". The extra slot
  // keeps the size above zero for an empty project.
  m_pFiles = static_cast<ResFileT**>(MemAllocMem(u32(sizeof(ResFileT*) * (groups + movies + 1u)), 0, 0));
  if (!m_pFiles) {
    MemFree(table);
    FenraReport("project refused: no memory for its file handles");
    return false;
  }
  std::memset(m_pFiles, 0, sizeof(ResFileT*) * (groups + movies + 1u));
  m_pProjFile = t;
  return true;
}

// Resources go first, because unloading still needs both the table and the handle array. Closing a
// closed project does nothing, which lets Open and OpenTable begin with it.
void FenraProject::Close() {
  if (!m_pProjFile) return;
  UnloadAllResources();
  MemFree(m_pProjFile);
  MemFree(m_pFiles);
  m_pProjFile = nullptr;
  m_pFiles = nullptr;
}

// ---------------------------------------------------------------------------
// Search, groups and movies
// ---------------------------------------------------------------------------
FenraProjMovieT* FenraProject::FindMovie(u32 key) const {
  if (!m_pProjFile || m_pProjFile->uNumMovies == 0) return nullptr;
  // The bounds are signed because last becomes -1 when the key is below the first one, and that
  // has to end the loop.
  s32 first = 0, last = s32(m_pProjFile->uNumMovies) - 1;
  FenraProjMovieT* movies = m_pProjFile->aMovies;
  while (first <= last) {
    const s32 mid = (first + last) / 2;
    if (movies[mid].uKey == key) return &movies[mid];
    if (movies[mid].uKey < key)
      first = mid + 1;
    else
      last = mid - 1;
  }
  return nullptr;
}

// Only looks the file up; a group that is not open gives null and stays closed.
ResFileT* FenraProject::GroupFile(u16 g) const {
  const FenraProjGroupT* rec = m_pProjFile ? Group(g) : nullptr;
  return rec && rec->resFile ? m_pFiles[rec->resFile - 1] : nullptr;
}

// An open group file counts as one reference by itself, and each loaded movie adds another. A
// group with two loads therefore stands at 3. Calling this on an open group returns its file and
// adds nothing.
ResFileT* FenraProject::OpenGroup(u16 g) {
  FenraProjGroupT* rec = m_pProjFile ? Group(g) : nullptr;
  if (!rec) return nullptr;
  if (!rec->resFile) {
    ResFileT* f = ResOpenDevice(rec->strFileName, kDefaultDevice);
    if (!f) {
      FenraReport("group file %s cannot be opened", rec->strFileName.get());
      return nullptr;
    }
    m_pFiles[g] = f;
    rec->resFile = u32(g) + 1;
    rec->uRefCount = 1;
  }
  return m_pFiles[rec->resFile - 1];
}

void FenraProject::CloseGroup(u16 g) {
  FenraProjGroupT* rec = m_pProjFile ? Group(g) : nullptr;
  // A count of exactly 1 means the file is open and no movie uses it. Callers may thus call this
  // after any unload or failed load: the group stays open while others need it.
  if (!rec || rec->uRefCount != 1) return;
  rec->uRefCount = 0;
  if (rec->resFile) ResClose(m_pFiles[rec->resFile - 1]);
  m_pFiles[g] = nullptr;
  rec->resFile = 0;
}

ResFileT* FenraProject::LoadMovie(const char* name, u32* pSize) {
  FenraProjMovieT* m = FindMovie(HashMovieName(name));
  if (!m) {
    FenraReport("movie %s is not in the project", name);
    return nullptr;
  }
  return LoadMovie(m, pSize);
}

// Each successful call takes one reference on the movie and one on its group, and needs one
// UnloadMovie. The file is opened on the first load only; later loads share it.
ResFileT* FenraProject::LoadMovie(FenraProjMovieT* m, u32* pSize) {
  if (!m_pProjFile || !m) return nullptr;
  ResFileT* group = OpenGroup(m->uGroupIdx);
  if (!group) return nullptr;
  FenraProjGroupT* g = Group(m->uGroupIdx);
  if (m->uRefCount == 0 && !m->pMovieResFile) {
    // The resource index is not covered by CheckTable, since only the opened group file can tell
    // how many resources it has.
    if (m->uResourceIdx >= ResGetNumResources(group)) {
      FenraReport("movie %08x: resource %u is not in its group file", m->uKey, unsigned(m->uResourceIdx));
      // Gives up the group if it was opened just for this movie; with other movies loaded its
      // count is above 1 and this does nothing.
      CloseGroup(m->uGroupIdx);
      return nullptr;
    }
    ResFileT* f = ResOpenRam(group, m->uResourceIdx, m_uMainHeap, m_uAuxHeap);
    if (!f) {
      FenraReport("movie %08x: its file cannot be opened", m->uKey);
      CloseGroup(m->uGroupIdx);
      return nullptr;
    }
    const u32 slot = m_pProjFile->uNumGroups + MovieIndex(m);
    m_pFiles[slot] = f;
    m->pMovieResFile = slot + 1;
  }
  ++m->uRefCount;
  ++g->uRefCount;
  ResFileT* f = MovieFile(m);
  // The size is that of the whole movie file as a resource of its group, not of a resource inside
  // the movie.
  if (pSize) *pSize = ResGetSize(group, m->uResourceIdx);
  return f;
}

void FenraProject::UnloadMovie(FenraProjMovieT* m) {
  if (!m_pProjFile || !m || m->uRefCount == 0) return;  // an unmatched unload would wrap the counts
  FenraProjGroupT* g = Group(m->uGroupIdx);
  // Never drops below 1, the open file's own reference; CloseGroup at the end needs to see that 1
  // to close the file.
  if (g->uRefCount > 1) --g->uRefCount;
  --m->uRefCount;
  ResFileT* f = MovieFile(m);
  if (m->uRefCount == 0 && m->uPreloadCount == 0) {
    if (f) {
      // The last reference is gone and no preload is left: the resources are released while the
      // file is still open, then the file is closed and its slot emptied.
      ResUnLoadAll(f);
      ResClose(f);
      m_pFiles[m->pMovieResFile - 1] = nullptr;
    }
    m->pMovieResFile = 0;
  } else if (m->uRefCount == 1 && m->uPreloadCount != 0 && f) {
    // Only the preload's reference remains. The assets, from resource 3 on, are released to save
    // memory, while the file stays open for the next load.
    const u32 n = ResGetNumResources(f);
    for (u32 i = 3; i < n; ++i) ResUnLoad(f, i);
  }
  CloseGroup(m->uGroupIdx);
}

void FenraProject::UnloadMovie(u32 key) { UnloadMovie(FindMovie(key)); }

// A preload is an ordinary load whose reference is also counted in uPreloadCount; ReleaseMovie
// gives both back. A failed load leaves the preload count unchanged.
void FenraProject::PreloadMovie(u32 key) {
  FenraProjMovieT* m = FindMovie(key);
  if (m && LoadMovie(m, nullptr)) ++m->uPreloadCount;
}

void FenraProject::ReleaseMovie(u32 key) {
  FenraProjMovieT* m = FindMovie(key);
  if (!m || m->uPreloadCount == 0) return;
  // Lowered before the unload, which closes the file only if it finds no preload left. With one
  // reference and one preload, both reach 0 and the movie closes.
  --m->uPreloadCount;
  UnloadMovie(m);
}

// Preloads every movie of the group. One that fails is only reported, and the rest still load.
void FenraProject::PreloadGroup(u16 gi) {
  FenraProjGroupT* g = m_pProjFile ? Group(gi) : nullptr;
  if (!g || !OpenGroup(gi)) return;
  ++g->uPreloadCount;
  for (u32 i = 0; i < m_pProjFile->uNumMovies; ++i)
    if (m_pProjFile->aMovies[i].uGroupIdx == gi) PreloadMovie(m_pProjFile->aMovies[i].uKey);
}

void FenraProject::ReleaseGroup(u16 gi) {
  FenraProjGroupT* g = m_pProjFile ? Group(gi) : nullptr;
  if (!g || g->uPreloadCount == 0) return;
  for (u32 i = 0; i < m_pProjFile->uNumMovies; ++i)
    if (m_pProjFile->aMovies[i].uGroupIdx == gi) ReleaseMovie(m_pProjFile->aMovies[i].uKey);
  --g->uPreloadCount;
  // For a group without movies this is what closes the file; otherwise the last movie's unload may
  // have done so already, and the call does nothing.
  CloseGroup(gi);
}

void FenraProject::ReleasePreloads() {
  if (!m_pProjFile) return;
  // Groups come first, since each release also takes one preload off their movies. The second loop
  // then handles the movies preloaded singly. Every call lowers its count by one, so both loops
  // end.
  for (u16 g = 0; g < m_pProjFile->uNumGroups; ++g)
    while (m_pProjFile->aGroups[g].uPreloadCount) ReleaseGroup(g);
  for (u32 i = 0; i < m_pProjFile->uNumMovies; ++i)
    while (m_pProjFile->aMovies[i].uPreloadCount) ReleaseMovie(m_pProjFile->aMovies[i].uKey);
}

void FenraProject::UnloadAllResources() {
  if (!m_pProjFile) return;
  for (u32 i = 0; i < m_pProjFile->uNumMovies; ++i) {
    FenraProjMovieT* m = &m_pProjFile->aMovies[i];
    if (!m->uRefCount) continue;
    // Forcing the counts to a single reference without preload makes one UnloadMovie close the
    // file, however many loads are outstanding.
    m->uPreloadCount = 0;
    m->uRefCount = 1;
    UnloadMovie(m);
  }
  for (u16 g = 0; g < m_pProjFile->uNumGroups; ++g) {
    FenraProjGroupT* rec = &m_pProjFile->aGroups[g];
    if (!rec->uRefCount) continue;
    // Each movie above returned only one group reference. A movie loaded three times had its group
    // at 4, which leaves 3 here; setting it to 1 lets CloseGroup close the file.
    rec->uRefCount = 1;
    CloseGroup(g);
    rec->uPreloadCount = 0;
  }
}

// ---------------------------------------------------------------------------
// One movie
// ---------------------------------------------------------------------------
const char* FenraCheckAssetTable(const u8* d, u32 size, u32 numResources) {
  // The table is a big-endian count followed by 8-byte entries of id and type. Asset i is resource
  // 3 + i of the movie file, so a file with 10 resources can back at most 7 assets.
  if (!d || size < 4) return "asset table shorter than its count";
  const u32 n = plat::be32(d);
  if ((size - 4) / 8 < n) return "asset count runs past the table";
  // The test for 3 comes first, as the subtraction would wrap for a smaller file.
  if (numResources < 3 || numResources - 3 < n) return "asset count runs past the movie file";
  for (u32 i = 0; i < n; ++i)
    if (plat::be32(d + 8 + i * 8) > ASSET_TYPE_SOUND) return "asset of an unknown type";
  return nullptr;
}

// Loads a movie and its tables into a new object, or reports and returns null. The object keeps
// one movie reference and is a holder of the project until it is destroyed.
FenraAnimation* FenraAnimation::Create(FenraProject* project, const char* name) {
  FenraProjMovieT* rec = project ? project->FindMovie(FenraProject::HashMovieName(name)) : nullptr;
  if (!rec) {
    FenraReport("movie %s is not in the project", name);
    return nullptr;
  }
  ResFileT* f = project->LoadMovie(rec, nullptr);
  if (!f) return nullptr;
  auto* a = new (Fenra::AllocateMem(sizeof(FenraAnimation))) FenraAnimation();
  // Project, file and id are set before anything can fail below, because the failure path runs the
  // destructor, which uses them to undo the load.
  a->m_pProject = project;
  project->AddHolder();
  a->m_resFile = f;
  a->m_MovieId = rec->uKey;
  const u32 heap = project->MainHeap(), n = ResGetNumResources(f);
  const char* why = nullptr;
  if (n < 3) {
    why = "movie file lacks its movie data, constants or asset table";
  } else {
    a->m_uMovieSize = ResGetSize(f, 0);
    a->m_uConstSize = ResGetSize(f, 1);
    a->m_pMovieData = ResLoad(f, 0, heap);
    a->m_pConstData = ResLoad(f, 1, heap);
    const u32 tableSize = ResGetSize(f, 2);
    auto* table = static_cast<const u8*>(ResLoad(f, 2, heap));
    if (!a->m_pMovieData || !a->m_pConstData || !table) {
      why = "movie file cannot be read";
    } else if ((why = FenraCheckAssetTable(table, tableSize, n)) == nullptr) {
      a->m_iNumAssets = s32(plat::be32(table));
      if (a->m_iNumAssets > 0) {
        a->m_pAssets = static_cast<AssetLookup*>(Fenra::AllocateMem(int(sizeof(AssetLookup) * u32(a->m_iNumAssets))));
        for (s32 i = 0; i < a->m_iNumAssets; ++i)
          a->m_pAssets[i] = {plat::be32(table + 4 + i * 8), AssetType(plat::be32(table + 8 + i * 8)), nullptr};
      }
    }
    // The entries have been copied to m_pAssets in host order, so the raw table is not needed any
    // more, whether it was accepted or refused.
    if (table) ResUnLoad(f, 2);
  }
  if (why) {
    FenraReport("movie %s refused: %s", name, why);
    a->~FenraAnimation();
    Fenra::FreeMem(a);
    return nullptr;
  }
  return a;
}

FenraAnimation::~FenraAnimation() {
  if (m_resFile) {
    // The data is released before UnloadMovie, which may close the file it belongs to.
    if (m_pMovieData && ResIsLoaded(m_resFile, 0)) ResUnLoad(m_resFile, 0);
    FreeConstData();
  }
  Fenra::FreeMem(m_pAssets);
  m_pAssets = nullptr;
  if (!m_pProject) return;
  // The movie goes back first, then the holder count drops, and ProjectReleased comes last, as the
  // steps before it still use the project.
  if (m_resFile) m_pProject->UnloadMovie(m_MovieId);
  m_pProject->DropHolder();
  Fenra::ProjectReleased(m_pProject);
}

// May be called before the destructor; the cleared pointer makes a second call do nothing.
void FenraAnimation::FreeConstData() {
  if (m_resFile && m_pConstData && ResIsLoaded(m_resFile, 1)) ResUnLoad(m_resFile, 1);
  m_pConstData = nullptr;
}

// The position in the table gives the resource: entry 2 is resource 5. A sound receives the file
// and resource number instead of loaded data. The result is null for an unknown id, unreadable
// data or a refused render unit.
FenraAsset* FenraAnimation::LoadAsset(s32 id) {
  for (s32 i = 0; i < m_iNumAssets; ++i) {
    AssetLookup& e = m_pAssets[i];
    if (s32(e.m_uID) != id) continue;
    const u32 res = 3 + u32(i), size = ResGetSize(m_resFile, res);
    FenraAsset* asset = nullptr;
    if (e.m_eType == ASSET_TYPE_SOUND) {
      asset = FenraNew<FenraSound>(m_resFile, s32(res));
    } else {
      void* data = ResLoad(m_resFile, res, m_pProject->MainHeap());
      if (!data) {
        FenraReport("asset %d cannot be read", id);
        return nullptr;
      }
      if (e.m_eType == ASSET_TYPE_RENDER_UNIT) {
        asset = FenraRenderUnit::Create(id, data, size);
        ResUnLoad(m_resFile, res);  // the unit keeps its own copy
      } else {
        // The texture library is built over the loaded image, which stays.
        asset = FenraNew<FenraTextureNGC>(id, data, size);
      }
    }
    // Recorded so that BindTexture can later reach the render units that have been loaded.
    e.m_pAsset = asset;
    return asset;
  }
  FenraReport("asset %d is not in the movie's asset table", id);
  return nullptr;
}

// Offers the texture to the render units loaded so far; each takes it for the styles with this
// texture id. Units loaded afterwards are not reached by this call.
void FenraAnimation::BindTexture(FenraTexture* tex, s32 texId) {
  if (!tex) return;
  tex->BindTexture();
  for (s32 i = 0; i < m_iNumAssets; ++i)
    if (m_pAssets[i].m_eType == ASSET_TYPE_RENDER_UNIT && m_pAssets[i].m_pAsset)
      static_cast<FenraRenderUnit*>(m_pAssets[i].m_pAsset)->BindTexture(tex, texId);
}
