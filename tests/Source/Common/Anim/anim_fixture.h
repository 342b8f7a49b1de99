// Shared set-up of the animation tests: the heaps, a disc folder with the
// file module, the library started, and files copied into the heap.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "animfile/animfile.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"

namespace animtest {

inline void Env() {
  static bool done = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0xC00000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    PlatDvdSetRoot(TestTempFolder("anim").c_str());
    TestFilesUp(32);
    return true;
  }();
  (void)done;
}

// A copy of the bytes in the main heap, 32-byte aligned.
inline u8* InHeap(const std::vector<u8>& bytes) {
  u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(std::max<size_t>(bytes.size(), 4)), MEM_FLAG_ALIGN32, 0));
  if (p) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// An animation of frame time 16 (one tick a frame) from its words.
inline animfile::Animation Anim(std::vector<u16> words, u8 frameTime = 16, u8 flags = 0) {
  animfile::Animation a;
  a.Words = std::move(words);
  a.FrameTime = frameTime;
  a.Flags = flags;
  return a;
}

// A file of object type `model`: states with animations and transitions.
inline animfile::File SimpleFile(u16 model, u16 fileNum, std::vector<animfile::Animation> anims,
                                 std::vector<animfile::State> states) {
  animfile::File f;
  f.ModelNum = model;
  f.FileNum = fileNum;
  f.Anims = std::move(anims);
  f.States = std::move(states);
  for (u32 i = 0; i < 8; ++i) f.Frames.push_back({u8(i), u8(i), u8(i), u8(i)});
  return f;
}
inline animfile::State StateOf(u16 id, std::vector<u16> anims) {
  animfile::State s;
  s.Id = id;
  for (u16 a : anims) s.Anims.push_back({a, false, {}});
  return s;
}

// The library with 4 resident, 2 dynamic (64 KiB each) and 8 virtual slots on
// a resource file of the given entries (or none).
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Env();
    ResInit(16);
    AnimInit(ANIMFILE_SEQVERSION_2_CAMINSEQ);
    AnimWgtInit(4);
    AnimStInit(8);
  }
  void TearDown() override {
    AnimStShutdown();
    if (AnimFileGetNumSlots()) AnimFileStop();
    if (m_pRes) ResClose(m_pRes);
    AnimWgtShutdown();
    AnimShutdown();
    ResShutdown();
  }
  void Start(const std::vector<std::vector<u8>>& files, u16 nVirtual = 8) {
    if (!files.empty()) {
      std::vector<resfile::Entry> e;
      for (size_t i = 0; i < files.size(); ++i) e.push_back({"anim" + std::to_string(i), files[i], 0});
      std::vector<u8> img;
      ASSERT_TRUE(resfile::Build(e, resfile::Options{}, img));
      const std::string name = "anim" + std::to_string(++s_uFile) + ".dat";
      ASSERT_TRUE(resfile::WriteFile(TestTempFolder("anim") + "/" + name, img));
      m_pRes = ResOpenDevice(name.c_str(), 0);
      ASSERT_NE(m_pRes, nullptr);
    }
    m_aDyn[0] = {65536, 0, 0, nullptr};
    m_aDyn[1] = {65536, 0, 0, nullptr};
    AnimFileSetup_t setup{m_pRes, MEM_HEAP_MAIN, 4, 2, nVirtual, 0, 2, m_aDyn};
    ASSERT_EQ(AnimFileStart(&setup), 0u);
  }
  ResFileT* m_pRes = nullptr;
  AnimFileDynBufferDef_t m_aDyn[2];
  static inline u32 s_uFile = 0;
};

}  // namespace animtest
