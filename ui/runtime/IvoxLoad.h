// Movie file records, the loader's file list and the linker's load requests.
//
// A request names a file and a target; the loader asks the host for each new
// file once (pfnLoadAnimation). A delivered image is validated, resolved in
// place and, once every file it imports has linked, linked; the last
// reference unresolves it, so the host gets the image back as stored. An
// image that fails validation is refused and handed back: the record stays
// loading and its targets stay empty placeholders.
#pragma once
#include "ui/runtime/KivString.h"
#include "ui/runtime/ivox.h"

class IvoxCIH;
class IvoxCharacter;
class IvoxLoadPlan;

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
  // The image went back to its stored form when the runtime stopped.
  bool restored = false;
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
  // The host's answer. The sizes of both blocks bound the validation; the
  // unsized form cannot be validated and is refused.
  void CompleteLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, u32 movieSize, void* constantTable,
                    u32 constantSize, void* userData);
  void CompleteLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, void* constantTable, void* userData);
  int AllImportsAvailable(IvoxFile* file) const;
  // A file has linked (the linker's notification hook).
  void notify(IvoxFile* file);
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

// The root record's operations on a whole file image.
class IvoxCharacterAnimation {
 public:
  // plan: what the validator found to patch (IvoxValidateImage's).
  static void resolve(IvoxCharacter* root, u8* movieData, u8* constants, void* userData, const IvoxLoadPlan& plan);
  static void link(IvoxCharacter* root, void* userData);
  // linked: whether link ran (a resolved file that never linked holds
  // character indexes, not addresses, in its references).
  static void unresolve(IvoxCharacter* root, u8* movieData, bool linked = true);
  // The character's index in the file's table, or -1.
  static int _unmapCharacter(const IvoxCharacter* root, const IvoxCharacter* c);
  static int _isImport(const IvoxCharacter* root, int index);
  // The file record an import of the root refers to (resolved files only).
  static IvoxFile* ImportFile(const IvoxCharacter* root, int import);
};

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
  int PendingRequests() const;
  // A file has linked: it is placed into its targets at the next update.
  void Notify(IvoxFile* file);
  int LinkedFiles() const { return m_iLinked; }

 private:
  struct Request {
    IvoxFile* file;  // one counted reference
    IvoxCIH* target;
    s32 done;
    Request* next;
  };
  Request* m_pRequests = nullptr;
  // Files linked since the last update, once each, one reference each.
  IvoxFile** m_ppLinked = m_inline;
  s32 m_iLinked = 0;
  s32 m_iLinkedCapacity = 2;
  IvoxFile* m_inline[2] = {};
  void ClearLinked();
};
extern IvoxLinker* gpLinker;
