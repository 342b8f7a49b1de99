// A recording host for the vector-UI runtime: fills all forty slots of the
// host table, journals every call as a line of text, and serves memory from
// an engine heap in the low console map with a size kept per block.
//
// A wrong-size or double free, or a block still held when the host goes,
// fails the running test. Tests set the extern variables, the clock record
// and the load-variable texts, and choose how movie loads complete: inside
// pfnLoadAnimation, later (CompletePending), or never.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"
#include "ui/runtime/ivox.h"

class IvoxTestHost {
 public:
  enum LoadMode { kCompleteInside, kCompleteLater, kNeverComplete };

  // Puts the memory manager and the host's heap up and fills gIvoxFuncs.
  IvoxTestHost();
  // Drops pending loads, shuts the runtime down if it still runs, and fails
  // the test for every block still held and every bad free.
  ~IvoxTestHost();
  IvoxTestHost(const IvoxTestHost&) = delete;
  IvoxTestHost& operator=(const IvoxTestHost&) = delete;

  // Empties slots before IvoxInitialize (the host layer leaves 2, 11, 17, 38
  // and 39 empty).
  void LeaveEmpty(int slot);

  // Movie files that loads of name deliver (movie data and a constant table).
  // The first form delivers blank blocks through the unsized completion; the
  // second a copy of the image with its block sizes.
  void AddMovie(const std::string& name);
  void AddMovie(const std::string& name, const std::vector<u8>& movie, const std::vector<u8>& constants);
  // Images handed back through pfnFreeAnimation, in order: the name and
  // whether the bytes were those delivered.
  struct Returned {
    std::string name;
    bool restored;
  };
  std::vector<Returned> returned;
  // Handles the asset loads answer (0: null), counted up from this value.
  uintptr_t nextHandle = 0;
  // Completes the loads held in kCompleteLater mode; returns how many.
  int CompletePending();
  // Forgets held loads without completing them.
  void DropPending();

  // Lines of the journal that start with prefix (every line for "").
  std::vector<std::string> Calls(const std::string& prefix = "") const;
  void ClearJournal() { journal.clear(); }

  u32 LiveBlocks() const { return u32(m_blocks.size()); }
  u64 LiveBytes() const;
  // Allocates a block the way the host does (texts for the runtime to free).
  void* Alloc(u32 size);
  // Gives back a block from Alloc.
  void FreeBlock(void* block) { Free(block, "FreeBlock", 0, false); }

  // Text layout: with textLayout set, AllocateString answers a handle and
  // fills in the measurements of a fixed-advance font (no font files).
  bool textLayout = true;
  std::vector<IvoxAllocateStringParameters> strings;  // every request, as sent
  std::vector<std::string> stringTexts, stringFonts;
  void LayOut(IvoxAllocateStringParameters* params) const;

  // Saved inputs: the records the runtime hands over, byte for byte, and a
  // log to play back (kept here while playback reads it).
  std::vector<u8> savedInputs;
  std::vector<u8> playbackLog;
  void StartPlayback(const std::vector<u8>& log);

  std::vector<std::string> journal;
  std::vector<std::string> prints;  // pfnDebugPrint texts, as formatted
  std::vector<std::string> faults;  // bad frees
  bool journalMemory = false;
  u32 allocCount = 0, freeCount = 0, freeSizeCount = 0;
  LoadMode loadMode = kCompleteInside;
  std::map<std::string, std::string> externVars;
  std::map<std::string, std::string> loadVariables;  // url -> text; missing: null
  bool loadVariablesNullGivesText = false;
  std::string loadVariablesNullText;
  IvoxSysClock clock{};

  static IvoxTestHost* Current() { return s_current; }

 private:
  friend struct IvoxTestHostSlots;
  struct Pending {
    std::string name;
    IvoxSharedPtr<IvoxFile> file;
  };
  void Log(const std::string& line) { journal.push_back(line); }
  void Free(void* block, const char* how, u32 size, bool sized);
  void Complete(const std::string& name, IvoxSharedPtr<IvoxFile> file);

  std::map<uintptr_t, u32> m_blocks;
  std::vector<std::string> m_movies;
  struct Image {
    std::vector<u8> movie, constants;
  };
  std::map<std::string, Image> m_images;
  struct Delivered {
    std::string name;
    std::vector<u8> bytes;
  };
  std::map<uintptr_t, Delivered> m_delivered;
  std::vector<Pending> m_pending;
  static IvoxTestHost* s_current;
};
