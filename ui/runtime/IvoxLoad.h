// Movie file records, the loader's file list and the linker's load requests.
//
// A request names a file and a target; the loader asks the host for each new
// file once (pfnLoadAnimation) and takes its answer. Images are not read
// yet: a delivered image is refused and handed back, so targets stay empty
// placeholders.
#pragma once
#include "ui/runtime/KivString.h"
#include "ui/runtime/ivox.h"

class IvoxCIH;

enum IvoxFileState : s32 {
  IvoxFile_Requested = 1,
  IvoxFile_Loading = 2,
  IvoxFile_Resolved = 3,
  IvoxFile_Linked = 4,
};

class IvoxFile {
 public:
  explicit IvoxFile(const KivStringC& name) : name(name) {}
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  u32 refCount = 0;
  KivStringC name;
  s32 state = IvoxFile_Requested;
  void* movieData = nullptr;
  void* root = nullptr;
  void* userData = nullptr;
};

class IvoxLoader {
 public:
  IvoxLoader() = default;
  ~IvoxLoader();
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  IvoxSharedPtr<IvoxFile> findFile(const KivStringC& name) const;
  IvoxSharedPtr<IvoxFile> IsLoaded(const KivStringC& name) const;
  IvoxSharedPtr<IvoxFile> Load(const KivStringC& name);
  void Invalidate(IvoxFile* file);
  void Update();
  void CompleteLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, void* constantTable, void* userData);
  // Every file record of the list, head first, into out (at most max);
  // returns how many there are.
  int Files(IvoxFile** out, int max) const;

  struct Node {
    IvoxFile* file;  // one counted reference
    Node* next;
  };

 private:
  Node* m_pHead = nullptr;
};
extern IvoxLoader* gpLoader;

class IvoxLinker {
 public:
  IvoxLinker() = default;
  ~IvoxLinker();
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  void Load(const KivStringC& name, const KivStringC& target);
  void Update();
  void CancelLoad(IvoxCIH* target);
  int NumRequests() const;

 private:
  struct Request {
    IvoxFile* file;  // one counted reference
    IvoxCIH* target;
    s32 done;
    Request* next;
  };
  Request* m_pRequests = nullptr;
};
extern IvoxLinker* gpLinker;
