// Movie file records, the loader and the linker's requests.
#include "ui/runtime/IvoxLoad.h"

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/Ivox_local.h"

IvoxLoader* gpLoader = nullptr;
IvoxLinker* gpLinker = nullptr;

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
u32 IvoxSharedPtrDecRef(IvoxFile* file) { return --file->refCount; }

// A record whose last reference went; late deletions after the loader is gone
// have no list to leave.
void IvoxSharedPtrDelete(IvoxFile* file) {
  if (gpLoader) gpLoader->Invalidate(file);
  if ((file->state == IvoxFile_Resolved || file->state == IvoxFile_Linked) && gIvoxFuncs.pfnFreeAnimation)
    gIvoxFuncs.pfnFreeAnimation(file->userData);
  delete file;
}

// ---------------------------------------------------------------------------
// Loader
// ---------------------------------------------------------------------------
IvoxLoader::~IvoxLoader() {
  // Each node's reference goes, so records nothing else holds are deleted.
  while (Node* n = m_pHead) {
    m_pHead = n->next;
    IvoxFile* f = n->file;
    IvoxMemFree(n);
    if (IvoxSharedPtrDecRef(f) == 0) IvoxSharedPtrDelete(f);
  }
}

IvoxSharedPtr<IvoxFile> IvoxLoader::findFile(const KivStringC& name) const {
  for (Node* n = m_pHead; n; n = n->next)
    if (n->file->name == name) return IvoxSharedPtr<IvoxFile>(n->file);
  return {};
}
IvoxSharedPtr<IvoxFile> IvoxLoader::IsLoaded(const KivStringC& name) const {
  IvoxSharedPtr<IvoxFile> f = findFile(name);
  return f && f->state == IvoxFile_Linked ? f : IvoxSharedPtr<IvoxFile>();
}
IvoxSharedPtr<IvoxFile> IvoxLoader::Load(const KivStringC& name) {
  if (IvoxSharedPtr<IvoxFile> f = findFile(name)) return f;
  auto* file = new IvoxFile(name);
  auto* n = static_cast<Node*>(IvoxMemAlloc(sizeof(Node)));
  n->file = file;
  n->next = m_pHead;
  m_pHead = n;
  IvoxSharedPtrIncRef(file);
  return IvoxSharedPtr<IvoxFile>(file);
}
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

int IvoxLoader::Files(IvoxFile** out, int max) const {
  int n = 0;
  for (Node* node = m_pHead; node; node = node->next, ++n)
    if (n < max) out[n] = node->file;
  return n;
}

// Asks the host for every requested file; the host may answer inside the call.
void IvoxLoader::Update() {
  bool again = true;
  while (again) {
    again = false;
    for (Node* n = m_pHead; n; n = n->next) {
      IvoxSharedPtr<IvoxFile> f(n->file);
      if (f->state != IvoxFile_Requested) continue;
      f->state = IvoxFile_Loading;
      gIvoxFuncs.pfnLoadAnimation(f->name.c_str(), f);
      again = true;  // the list may have changed under the host's call
      break;
    }
  }
}

void IvoxLoader::CompleteLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, void* constantTable, void* userData) {
  if (!file || !movieData) return;  // a failed load: the record stays loading
  // No image reader yet: the image goes back to the host and the load fails.
  IvoxReport("movie %s refused: images are not read", file->name.c_str());
  if (gIvoxFuncs.pfnFreeConstantTable) gIvoxFuncs.pfnFreeConstantTable(constantTable);
  if (gIvoxFuncs.pfnFreeAnimation) gIvoxFuncs.pfnFreeAnimation(userData);
}

// ---------------------------------------------------------------------------
// Linker
// ---------------------------------------------------------------------------
IvoxLinker::~IvoxLinker() {
  while (Request* r = m_pRequests) {
    m_pRequests = r->next;
    IvoxFile* f = r->file;
    IvoxMemFreeSize(r, sizeof(Request));
    if (IvoxSharedPtrDecRef(f) == 0) IvoxSharedPtrDelete(f);
  }
}

void IvoxLinker::Load(const KivStringC& name, const KivStringC& target) {
  IvoxValue* t = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), target.c_str());
  if (!t || !t->isMovieClipHandle()) return;
  auto* handle = static_cast<IvoxCIH*>(t);
  IvoxSharedPtr<IvoxFile> file;
  if (name.Size() != 0) {
    file = gpLoader->IsLoaded(name);
    if (!file) file = gpLoader->Load(name);
  }
  CancelLoad(handle);  // a newer request replaces an older one
  if (!file) return;
  auto* r = static_cast<Request*>(IvoxMemAlloc(sizeof(Request)));
  r->file = file.Get();
  IvoxSharedPtrIncRef(r->file);
  r->target = handle;
  r->done = 0;
  r->next = m_pRequests;
  m_pRequests = r;
}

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

int IvoxLinker::NumRequests() const {
  int n = 0;
  for (Request* r = m_pRequests; r; r = r->next) ++n;
  return n;
}

void IvoxLinker::Update() { gpLoader->Update(); }
