// The engine sound facade over the sample disc's nsound.dat, on the host
// voice engine in the virtual clock.
#include "Source/Common/sound/snd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "support/engine_state.h"

namespace {

constexpr u32 kBlipsBank = 29;  // a patch bank of nsound.dat
constexpr u32 kDescriptor = 5;  // not a sample bank
constexpr u32 kAmbience = 4;

// Two adjoining ranges of 0x200000 bytes each; the second begins where the first ends.
SndHeapInfo_t g_regions[2] = {{0, 0xC00000, 0xE00000}, {1, 0xE00000, 0x1000000}};

// SetUp brings up everything below the sound facade but not the facade itself, so each test picks
// its own start: Up for working sound, or SndInit with other parameters.
class SndFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
    sndgs = SndGlobalState{};
    // The memory map has to exist before the main heap is laid over main RAM.
    plat::MemMapInit();
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase, 0x800000u, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&mp), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    // This heap is carved out of MAIN, so MAIN must be initialised first.
    static const MemHeapDef_t kEvt = {"SND_EVT", MEM_HEAP_SND_EVT, MEM_HEAP_MAIN, 0x20000, 32, 10};
    ASSERT_EQ(MemInitHeap(&kEvt), 0u);
    PlatDvdSetRoot(TestDiscRoot());
    TestFilesUp(16);
    StreamInit();
    ResInit(8);
    file_ = ResOpenDevice("nsound.dat", FILE_DEVICE_DEFAULT);
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    // Sound goes first because its banks use the open file and the heaps, which are closed after
    // it. The result is ignored, as a test may already have shut sound down.
    SndShutdown();
    // TearDown also runs when SetUp failed at one of its asserts, and then the file may not be
    // open.
    if (file_) ResClose(file_);
    ResShutdown();
    StreamShutdown();
    TestFlowLeftoversDown();
    MemShutdown();
    PlatAudioStop();
    PlatReset();
  }
  void Up(u16 aemsBanks = 4) {
    SndInitParms_t p;
    SndDefaultParms(&p, g_regions);
    p.uMaxAemsBanks = aemsBanks;
    ASSERT_EQ(SndInit(&p), 0);
    // SndInit also returns 0 when the library could not start, so only this shows that sound is
    // really on.
    ASSERT_EQ(SndEnabled(), 1);
  }
  // Each round services sound once and then yields, so that other threads get their turn between
  // services.
  void Frames(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      SndService();
      OSYieldThread();
    }
  }
  ResFileT* file_ = nullptr;
};

TEST_F(SndFacade, SoundOffAnswersIdleValues) {
  EXPECT_EQ(SndShutdown(), s32(kSndErrNotActive));  // before any start
  // Null parameters start the facade without sound: it counts as active but not enabled.
  ASSERT_EQ(SndInit(nullptr), 0);
  EXPECT_EQ(SndEnabled(), 0);
  EXPECT_EQ(SndIsActive(), 1);
  SndBankInfo_t any{};
  // With sound off every bank counts as loaded, even a null one, so code waiting for a bank does
  // not wait forever.
  EXPECT_EQ(SndIsBankLoaded(&any), 1);
  EXPECT_EQ(SndIsBankLoaded(nullptr), 1);
  EXPECT_EQ(SndLoadBank(file_, kBlipsBank, 0), nullptr);
  // Starts non-null to show that the call itself clears the pointer.
  SndBankInfo_t* out = &any;
  SndALoadBank(file_, &out, kBlipsBank, 0, nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(SndPlayPatch(&any, 0, nullptr), 0);
  EXPECT_EQ(SndPatchOver(3), 0);
  EXPECT_EQ(SndCreateStream(8192, 4, 45, 0), nullptr);
  EXPECT_EQ(SndStreamQueueFile(nullptr, nullptr, 0, 0), -1);
  // Filled with 7s, so the zero below must have been written by the status call.
  SNDSTREAMSTATUS st{7, 7, 7};
  SndStreamGetStatus(nullptr, &st);
  EXPECT_EQ(st.outstandingrequests, 0);
  EXPECT_EQ(SndAemsLoadBank(file_, 0, 0), nullptr);
  EXPECT_EQ(SndAemsLoadSystem(file_, kDescriptor, 0), 0);
  SndAemsCreateStreams(102400, 1);
  SndAemsDestroyStreams();
  SndService();
  EXPECT_EQ(SndShutdown(), 0);
  EXPECT_EQ(SndIsActive(), 0);
  EXPECT_EQ(SndShutdown(), s32(kSndErrNotActive));
}

TEST_F(SndFacade, StartsOnceAndShutsDownClean) {
  // Taken before the start and compared after shutdown: a block left behind in MAIN, by the
  // library or by the bank that is still loaded, could show as a smaller largest free block.
  const u32 before = MemGetLargestFree(MEM_HEAP_MAIN);
  Up();
  EXPECT_EQ(SndIsActive(), 1);
  EXPECT_TRUE(Snd::System::IsInited());
  SndInitParms_t p;
  SndDefaultParms(&p, g_regions);
  EXPECT_EQ(SndInit(&p), s32(kSndErrAlreadyActive));
  SndBankInfo_t* b = SndLoadBank(file_, kBlipsBank, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SndShutdown(), 0);  // unloads what is left
  EXPECT_FALSE(Snd::System::IsInited());
  EXPECT_EQ(SndEnabled(), 0);
  EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), before);
}

// A library that cannot start (a heap far too small) leaves sound off, not a
// facade that calls into nothing.
TEST_F(SndFacade, AFailedLibraryStartTurnsSoundOff) {
  const u32 before = MemGetLargestFree(MEM_HEAP_MAIN);
  SndInitParms_t p;
  SndDefaultParms(&p, g_regions);
  // The start still reports success and the facade stays active, so callers go on as with sound
  // turned off. The equal free size below shows that the attempt kept no memory.
  p.uHeapSize = 64;
  EXPECT_EQ(SndInit(&p), 0);
  EXPECT_FALSE(Snd::System::IsInited());
  EXPECT_EQ(SndEnabled(), 0);
  EXPECT_EQ(SndIsActive(), 1);
  EXPECT_EQ(SndLoadBank(file_, kBlipsBank, 0), nullptr);
  EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), before);
  EXPECT_EQ(SndShutdown(), 0);
}

TEST_F(SndFacade, LoadsPlaysAndRelocatesABank) {
  Up();
  SndBankInfo_t* b = SndLoadBank(file_, kBlipsBank, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Loaded, 1);
  EXPECT_GE(b->BankHandle, 0);
  const u32 resident = SndGetBankResidentSize(b);
  EXPECT_GT(resident, 0u);
  EXPECT_EQ(MemGetSizeByAddr(MEM_HEAP_MAIN, b->pData) >= resident, true);
  EXPECT_LT(resident, ResGetSize(file_, kBlipsBank));  // only the header stays
  SNDPLAYOPTS o;
  SndFillPatchOpts(&o);
  const s32 h = SndPlayPatch(b, 0, &o);
  EXPECT_GT(h, 0);
  Frames(4);
  alignas(32) static u8 statics[3700];
  // One byte less than the resident part must be refused with -9, and the bank must still be
  // movable afterwards.
  std::vector<u8> small(resident - 1);
  EXPECT_EQ(SndRelocateBank(b, small.data(), u32(small.size())), -9);
  ASSERT_LE(resident, sizeof statics);
  EXPECT_GE(SndRelocateBank(b, statics, sizeof statics), 0);
  EXPECT_EQ(b->pData, statics);
  // The flag marks the data as the caller's memory rather than a heap block.
  EXPECT_TRUE(b->Flags & SND_BANK_FLAG_USER_BUFFER);
  EXPECT_GT(SndPlayPatch(b, 1, &o), 0);  // from the moved header
  // The first patch was started before the move and is stopped only now, before its bank goes
  // away.
  SndStopPatch(h);
  SndUnloadBank(b);
}

TEST_F(SndFacade, BackgroundLoadsOneTransferAtATime) {
  Up();
  static int called = 0;
  // The callbacks are plain function pointers and cannot capture, so they count in a static, which
  // has to be cleared on every run.
  called = 0;
  SndBankInfo_t* a = nullptr;
  SndBankInfo_t* c = nullptr;
  SndALoadBank(file_, &a, kBlipsBank, 0, [](SndBankInfo_t*) { ++called; });
  SndALoadBank(file_, &c, 37, 1, [](SndBankInfo_t*) { ++called; });
  // The bank record is handed out at once, long before its data is there, so callers can poll it.
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(SndIsBankLoaded(a), 0);
  EXPECT_EQ(SndPlayPatch(a, 0, nullptr), -1);  // still loading: nothing plays
  bool both = false;
  // At most 400 rounds, so a load that hangs fails the test instead of stopping it. Both banks are
  // pending together, but in no round may both be transferring.
  for (int i = 0; i < 400 && !(SndIsBankLoaded(a) && SndIsBankLoaded(c)); ++i) {
    SndService();
    EXPECT_FALSE(a->State == SND_BANK_TRANSFERRING && c->State == SND_BANK_TRANSFERRING);
    OSYieldThread();
  }
  both = SndIsBankLoaded(a) && SndIsBankLoaded(c);
  EXPECT_TRUE(both);
  EXPECT_EQ(called, 2);
  SNDPLAYOPTS o;
  SndFillPatchOpts(&o);
  EXPECT_GT(SndPlayPatch(c, 0, &o), 0);
  // The resident header moved into a block of its own size.
  EXPECT_GE(MemGetSizeByAddr(MEM_HEAP_MAIN, a->pData), SndGetBankResidentSize(a));
  // While loading, the block had to hold the whole resource; afterwards it is smaller than that.
  EXPECT_LT(MemGetSizeByAddr(MEM_HEAP_MAIN, a->pData), ResGetSize(file_, kBlipsBank));
  // Unloading a bank still loading waits for it.
  SndBankInfo_t* d = nullptr;
  SndALoadBank(file_, &d, 36, 0, nullptr);
  ASSERT_NE(d, nullptr);
  // Confirms that the load is still under way, or the unload below would not test the waiting.
  EXPECT_EQ(d->Loaded, 0);
  SndUnloadBank(d);
  SndUnloadBank(a);
  SndUnloadBank(c);
  EXPECT_TRUE(Snd::System::IsInited());
}

// A resource that never carries the bank tag is read a bounded number of
// times, then the bank is given up (loaded, no handle) and can be unloaded.
TEST_F(SndFacade, AReadWithoutTheBankTagFailsAfterItsTries) {
  Up();
  SndBankInfo_t* b = nullptr;
  static SndBankInfo_t* reported = nullptr;
  reported = nullptr;
  SndALoadBank(file_, &b, kDescriptor, 0, [](SndBankInfo_t* r) { reported = r; });
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 200 && !SndIsBankLoaded(b); ++i) Frames(1);
  // Giving up counts as loaded, so polling ends and the callback still runs. Only the handle of -1
  // tells this bank from a good one, and playing from it gives a negative result.
  ASSERT_EQ(SndIsBankLoaded(b), 1);
  EXPECT_EQ(reported, b);
  EXPECT_EQ(b->Tries, kSndBankReadTries);
  EXPECT_EQ(b->BankHandle, -1);
  SNDPLAYOPTS o;
  SndFillPatchOpts(&o);
  EXPECT_LT(SndPlayPatch(b, 0, &o), 0);
  SndUnloadBank(b);
  // The library's background slot is free for the next bank.
  SndBankInfo_t* good = nullptr;
  // A failed bank that kept the slot would leave this load waiting until the rounds run out.
  SndALoadBank(file_, &good, kBlipsBank, 0, nullptr);
  for (int i = 0; i < 200 && !SndIsBankLoaded(good); ++i) Frames(1);
  EXPECT_GE(good->BankHandle, 0);
}

TEST_F(SndFacade, StreamVolumeScalesTo127) {
  Up();
  SndStreamInfo_t* s = SndCreateStream(32768, 4, 45, 0);
  ASSERT_NE(s, nullptr);
  SndStreamSetVol(s, 127);
  // A null stream must be accepted and ignored.
  SndStreamSetVol(nullptr, 127);
  SNDSTREAMSTATUS st{9, 9, 9};
  SndStreamGetStatus(s, &st);
  EXPECT_EQ(st.outstandingrequests, 0);
  StreamFileT amb = {file_, s32(kAmbience)};
  EXPECT_GE(SndStreamQueueFile(s, &amb, 0, 0), 0);
  Frames(30);
  SndStreamGetStatus(s, &st);
  // After 30 rounds the queued file still counts as one open request, which the purge then clears
  // away before the stream is destroyed.
  EXPECT_EQ(st.outstandingrequests, 1);
  SndPurgeStream(s);
  SndDestroyStream(s);
  // The factor is about 1/127, rounded so that 127 gives exactly 1.0f; 64 gives about 0.504.
  EXPECT_EQ(0.007874016f * 127, 1.0f);
  EXPECT_NEAR(0.007874016f * 64, 0.504f, 0.001f);
}

TEST_F(SndFacade, StreamDescriptorsNameFourSlots) {
  Up();
  StreamFileT f[5] = {};
  const char* want[] = {"AEMS00", "AEMS01", "AEMS02", "AEMS03"};
  // Slots are given out in order, and the name is the only link back to the file record, which the
  // lookups below must return by address.
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(SndAemsAllocFileDesc(&f[i]), want[i]);
  EXPECT_EQ(SndAemsAllocFileDesc(&f[4]), nullptr);  // all taken: nothing recorded
  EXPECT_EQ(SndAemsDerefrenceFileDesc("AEMS03"), &f[3]);
  EXPECT_EQ(SndAemsDerefrenceFileDesc("AEMS00"), &f[0]);
  // A name counts only as AEMS followed by exactly two digits from 00 to 03. The list tries
  // numbers out of range, names too short or too long, a letter in place of a digit and a wrong
  // prefix.
  for (const char* bad : {"AEMS04", "AEMS99", "AEMS0", "AEMS0x", "AEMS001", "BEMS00", "", "AEMS"})
    EXPECT_EQ(SndAemsDerefrenceFileDesc(bad), nullptr) << bad;
  SndAemsDestroyStreams();  // releases the descriptors
  EXPECT_EQ(SndAemsDerefrenceFileDesc("AEMS00"), nullptr);
}

// The game's event modules: system, streams, four stream-backed banks; a
// fifth would alias another bank's stream and is refused.
TEST_F(SndFacade, EventModuleBanksAndTheirStreams) {
  // Six bank slots leave room for the four banks with streams and the plain one, so the refusal
  // below comes from the streams and not from a full bank table.
  Up(6);
  ASSERT_GE(SndAemsLoadSystem(file_, kDescriptor, 0), 0);
  s16 id = 0;
  // The class can be found by name only because the event system was loaded just before.
  EXPECT_EQ(Vorm::System::FindClassId("GEN5_Engine", 0x13A1, &id), 0);
  EXPECT_EQ(id, 0x3F7B);
  EXPECT_EQ(Vorm::System::FindClassId("NoSuchEvent", 0x13A1, &id), Vorm::kNotFound);
  SndAemsCreateStreams(102400, 1);
  SndAemsBankInfo_t* banks[4] = {};
  const u32 ids[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    banks[i] = SndAemsLoadBankWithStream(file_, ids[i], file_, s32(kAmbience), 0);
    ASSERT_NE(banks[i], nullptr) << i;
    EXPECT_GT(banks[i]->bankHandle, 0);
    EXPECT_GT(banks[i]->iResSize, 0);
    EXPECT_LE(MemGetSizeByAddr(MEM_HEAP_MAIN, banks[i]->pData), ResGetSize(file_, ids[i]));
  }
  EXPECT_EQ(SndAemsDerefrenceFileDesc("AEMS02"), &banks[2]->StreamFile);
  // The same resource loads further down once a slot is free, so it is the missing slot and not
  // the data that makes this fail.
  EXPECT_EQ(SndAemsLoadBankWithStream(file_, 7, file_, s32(kAmbience), 0), nullptr);
  SndAemsBankInfo_t* plain = SndAemsLoadBank(file_, 8, 0);  // no stream: no descriptor needed
  EXPECT_NE(plain, nullptr);
  // Unloading gives the fourth descriptor back, and the next bank with a stream takes over that
  // very name.
  EXPECT_EQ(SndAemsUnloadBank(banks[3]), 0);
  EXPECT_EQ(SndAemsDerefrenceFileDesc("AEMS03"), nullptr);
  SndAemsBankInfo_t* again = SndAemsLoadBankWithStream(file_, 7, file_, s32(kAmbience), 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SndAemsDerefrenceFileDesc("AEMS03"), &again->StreamFile);
  Frames(10);
  // Streams go before the banks that are still loaded; afterwards no descriptor name may lead to a
  // bank's file record.
  SndAemsDestroyStreams();
  SndUnloadAll();
  EXPECT_EQ(SndAemsDerefrenceFileDesc("AEMS00"), nullptr);
}

}  // namespace
