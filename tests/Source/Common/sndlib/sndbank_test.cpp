// Sample banks and the patch player on the host voice engine: registration,
// background transfers, play, groups, removal and the refusals.
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <vector>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"
#include "sndbank/sndbank.h"
#include "sndgen/sndgen.h"
#include "support/sndlib_harness.h"

namespace {

using Bytes = std::vector<u8>;
using sndgen::Wave;

// The rate goes to both the tone and the timbre, so the layer sounds at 440 Hz whatever its sample
// rate, and tests can tell layers apart by that rate. With the default rep a frame takes two
// bytes: 50,000 frames make the 100,000 bytes checked below.
sndbank::Timbre Layer(u32 frames, u8 rep = 7, s32 loop = 0, u16 rate = 32000) {
  sndbank::Timbre t;
  t.channels = {sndgen::Tone(Wave::Sine, 440, rate, frames, 0.5, 1)};
  t.rep = rep;
  t.loopStart = loop;
  t.rate = rate;
  return t;
}

Bytes Image(const sndbank::Bank& b) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(sndbank::Build(b, &out, &error)) << error;
  return out;
}

BANKVER5* At(Bytes& b) { return reinterpret_cast<BANKVER5*>(b.data()); }

class SndBank : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sndtest::Up(options_)); }
  void TearDown() override { sndtest::Down(); }
  s32 Add(Bytes& b, s32* h) { return SNDbankadd(h, At(b), u32(b.size())); }
  // The low byte of a successful result is the voice number, which is why callers mask it with
  // 0xFF. Key 60 plays these timbres with a detune of 0.
  s32 PlayPatch(s32 bank, s32 patch, s8 key = 60) {
    SNDPLAYOPTS o = sndtest::DefaultOpts();
    o.keynum = key;
    return SNDBANK_play(bank, patch, &o);
  }
  s32 VoicesInUse() {
    s32 n = 0;
    for (s32 v = 0; v < SNDSYS_totalvoices(); ++v) n += SNDSYS_chanpub(v)->state != 0;
    return n;
  }
  // Banks stay registered until the library stops: keep them until then.
  Bytes& Keep(Bytes b) { return kept_.emplace_back(std::move(b)); }
  // SetUp has already used these when a test body starts, so a test that changes them must take
  // the library down and up again.
  sndtest::Options options_;
  // A list, so that a reference from Keep stays valid when later banks are added. Members outlive
  // TearDown, which stops the library while the images still exist.
  std::list<Bytes> kept_;
};

TEST_F(SndBank, ABankWithoutSampleDataNeedsNoAuxRam) {
  Bytes& b = Keep(Bytes(20, 0));
  std::copy_n("BNKb", 4, b.begin());
  // The resident size equals the whole image, and the zero word at 12 says there are no sample
  // bytes to move.
  plat::put_be32(&b[8], 20);
  s32 h = -1;
  EXPECT_EQ(Add(b, &h), 8);
  EXPECT_EQ(SNDBANKI_aram(h), 0u);
  EXPECT_EQ(SNDBANKI_valid(h), 0);
  s32 h2 = -1;
  SNDSYS_entercritical();
  // No frame runs between this call and the next, so a bank without samples must be finished by
  // the time the load returns.
  EXPECT_EQ(SNDBANK_asyncloadmem(&h2, At(b), u32(b.size())), 8);
  EXPECT_EQ(SNDBANK_asyncloadmemdone(), 1);
  EXPECT_EQ(SNDBANKI_valid(h2), 0);
  SNDSYS_leavecritical();
  EXPECT_EQ(SNDbankremove(h), 0);
  EXPECT_EQ(SNDbankremove(h), SND_ERR_DEAD);
}

TEST_F(SndBank, BackgroundTransferTakesOnePiecePerTickThenResolves) {
  sndbank::Bank bank;
  bank.patches.push_back({"big", false, {Layer(50000)}});  // 100,000 bytes of PCM
  Bytes& b = Keep(Image(bank));
  ASSERT_EQ(plat::be32(&b[12]), 100000u);
  s32 h = -1;
  SNDSYS_entercritical();
  ASSERT_EQ(SNDBANK_asyncloadmem(&h, At(b), u32(b.size())), 7);
  EXPECT_EQ(SNDBANK_asyncloadmemdone(), 0);
  EXPECT_EQ(SNDBANKI_valid(h), SND_ERR_BUSY);
  SNDPLAYOPTS o = sndtest::DefaultOpts();
  EXPECT_EQ(SNDBANK_play(h, 0, &o), SND_ERR_DEAD);  // busy
  EXPECT_EQ(SNDbankremove(h), SND_ERR_DEAD);
  const u32 start = SNDSYS_tick();
  SNDSYS_leavecritical();
  // Each tick: the bytes posted so far, or 0 once resolved.
  std::vector<std::pair<u32, u32>> seen;
  // The limit of 40 turns a stuck transfer into a failed size check below, rather than an endless
  // loop.
  for (s32 i = 0; i < 40 && !SNDBANK_asyncloadmemdone(); ++i) {
    sndtest::RunFrames(1);
    SNDSYS_entercritical();
    const std::pair<u32, u32> now{SNDSYS_tick() - start, SndBankTransferred()};
    // Only changes are kept, so each entry holds the tick at which its byte count was first seen.
    if (seen.empty() || seen.back().second != now.second) seen.push_back(now);
    SNDSYS_leavecritical();
  }
  ASSERT_EQ(seen.size(), 3u);
  // The 100,000 bytes go as 65,536 and then 34,464; a further tick resolves the bank and the count
  // falls back to 0.
  EXPECT_EQ(seen[0].second, 65536u);
  EXPECT_EQ(seen[1].second, 100000u);
  EXPECT_EQ(seen[2].second, 0u);
  EXPECT_EQ(seen[1].first, seen[0].first + 1);
  EXPECT_EQ(seen[2].first, seen[1].first + 1);
  // Resolved: the timbre's address field names the bank's aux RAM, and the
  // data landed there.
  SNDIPATCHHEADER th;
  const u8* p = SNDBANKI_getppatch(At(b), 0) + 4;
  SNDI_parsetimbre(&p, &th);
  EXPECT_EQ(plat::be32(th.sampleaddr), SNDBANKI_aram(h));
  EXPECT_EQ(SNDBANKI_valid(h), 0);
  EXPECT_GE(PlayPatch(h, 0), 0);
}

TEST_F(SndBank, PlayRefusesBadIndexesAndPlaysFromACopiedHeader) {
  sndbank::Bank bank;
  bank.patches.push_back({"a", false, {Layer(800)}});
  // An empty slot: it counts towards the two patches, yet has no data behind its index.
  bank.patches.push_back({"-", true, {}});
  Bytes& b = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(b, &h), 7);
  SNDSYS_entercritical();
  EXPECT_EQ(PlayPatch(h, 2), SND_ERR_DEAD);  // index == count
  EXPECT_EQ(PlayPatch(h, -1), SND_ERR_DEAD);
  EXPECT_EQ(PlayPatch(h, 1), SND_ERR_DEAD);  // offset 0
  EXPECT_EQ(PlayPatch(h + 1, 0), SND_ERR_DEAD);
  EXPECT_EQ(PlayPatch(999, 0), SND_ERR_DEAD);
  // Only the resident part moves; the old block is then spoilt.
  const u32 resident = SNDbankheadersize(h);
  EXPECT_EQ(resident, plat::be32(&b[8]));
  Bytes& copy = Keep(Bytes(resident));
  EXPECT_EQ(SNDbankheadercopy(copy.data(), h), 0);
  // Wiping the full original shows that play reads the header copy and that the samples no longer
  // come from this block.
  std::fill(b.begin(), b.end(), 0xEE);
  const s32 s = PlayPatch(h, 0);
  EXPECT_GE(s, 0);
  EXPECT_EQ(SNDSYS_chanpub(s & 0xFF)->bank, h);
  SNDSYS_leavecritical();
  EXPECT_EQ(SNDbankheadersize(77), 0u);
}

TEST_F(SndBank, RemovingABankStopsItsSoundsAndReportsUserData) {
  static std::vector<std::pair<s32, s32>> reports;  // {type, size}
  reports.clear();
  sndgs.userdatacallbacks[0] = [](SNDUSERDATACBINFO* i) { reports.emplace_back(i->type, i->size); };
  sndgs.numuserdata = 1;
  sndbank::Bank bank;
  sndbank::Timbre t = Layer(3200);
  t.userData = {{1, 2}, {3, 4, 5}};
  bank.patches.push_back({"loop", false, {t}});
  Bytes& b = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(b, &h), 7);
  SNDSYS_entercritical();
  const s32 s = PlayPatch(h, 0);
  ASSERT_GE(s, 0);
  SNDSYS_leavecritical();
  sndtest::RunFrames(4);
  SNDSYS_entercritical();
  // Still playing here, so the end seen after the removal is the work of the removal.
  EXPECT_EQ(SNDover(s), 0);
  EXPECT_EQ(SNDbankremove(h), 0);
  EXPECT_EQ(SNDover(s), 1);
  EXPECT_EQ(VoicesInUse(), 0);
  SNDSYS_leavecritical();
  // Last block first, at load, play and removal.
  const std::vector<std::pair<s32, s32>> want = {{0, 3}, {0, 2}, {1, 3}, {1, 2}, {2, 3}, {2, 2}};
  EXPECT_EQ(reports, want);
  sndgs.numuserdata = 0;
}

TEST_F(SndBank, AFullTableRefusesAndABadBankNeverRegisters) {
  Bytes& empty = Keep(Bytes(20, 0));
  plat::put_be32(&empty[8], 20);
  s32 h = -1;
  for (s32 i = 0; i < sndgs.opts.maxbanks; ++i) ASSERT_EQ(Add(empty, &h), 8) << i;
  EXPECT_EQ(Add(empty, &h), SND_ERR_NOVOICE);
  // A handle of -1 removes every bank, so the next free slot is 0 again.
  EXPECT_EQ(SNDbankremove(-1), 0);
  EXPECT_EQ(SNDBANKI_alloc(), 0);
  Bytes& bad = Keep(empty);
  plat::put_be32(&bad[8], 21);  // resident part longer than the bank
  h = -1;
  EXPECT_EQ(Add(bad, &h), SND_ERR_DEAD);
  EXPECT_EQ(h, -1);
  // Asking for a slot does not claim it: this gives 0 a second time, which also shows that the
  // refused bank took none.
  EXPECT_EQ(SNDBANKI_alloc(), 0);
}

TEST_F(SndBank, KeyWindowsPickTheLayerAndSameKeyLayersFormAGroup) {
  sndbank::Bank bank;
  sndbank::Timbre low = Layer(3200), high = Layer(3200, 7, 0, 16000);
  // Entry 4 caps the key and entry 3 sets its floor: low ends at 59 and high starts at 60, so key
  // 60 can match only high.
  low.Set(4, 59);
  high.Set(3, 60);
  bank.patches.push_back({"split", false, {low, high}});
  bank.patches.push_back({"stack", false, {Layer(3200), Layer(3200, 18, 0, 22050)}});
  Bytes& b = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(b, &h), 7);
  SNDSYS_entercritical();
  const s32 one = PlayPatch(h, 0, 60);
  ASSERT_GE(one, 0);
  const CHANPUB& c = *SNDSYS_chanpub(one & 0xFF);
  EXPECT_EQ(c.samplerate, 16000);  // the second layer
  EXPECT_EQ(c.group, 0);
  EXPECT_EQ(VoicesInUse(), 1);
  SNDstop(one);

  const s32 two = PlayPatch(h, 1);
  ASSERT_GE(two, 0);
  const CHANPUB& lead = *SNDSYS_chanpub(two & 0xFF);
  EXPECT_EQ(lead.samplerate, 22050);  // the second layer leads
  EXPECT_EQ(lead.groupleader, 1);
  EXPECT_NE(lead.group, 0);
  s32 members = 0, it = -1;
  while (iSNDpatchkey(two & 0xFF, &it)) ++members;
  EXPECT_EQ(members, 2);
  EXPECT_EQ(SNDstop(two), two & 0xFF);
  EXPECT_EQ(VoicesInUse(), 0);
  SNDSYS_leavecritical();
}

TEST_F(SndBank, PitchPanAndGroupNumbers) {
  sndbank::Bank bank;
  sndbank::Timbre t = Layer(3200);
  // Pan 100 with a random spread of 50 gives 50 to 150, and anything past 127 is clamped, so many
  // different draws land on the edge.
  t.Set(12, 100);
  t.Set(13, 50);
  bank.patches.push_back({"p", false, {t}});
  Bytes& b = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(b, &h), 7);
  SNDSYS_entercritical();
  for (const auto& [key, cents] : std::vector<std::pair<s8, s32>>{{72, 1200}, {48, -1200}, {60, 0}}) {
    const s32 s = PlayPatch(h, 0, key);
    ASSERT_GE(s, 0);
    EXPECT_EQ(SNDSYS_chanpub(s & 0xFF)->detune, cents) << int(key);
    SNDstop(s);
  }
  std::set<u16> allowed;
  for (s32 p = 50; p <= 127; ++p) allowed.insert(SNDI_pantoazimuth(p));
  std::set<u16> seen;
  for (s32 i = 0; i < 200; ++i) {
    const s32 s = PlayPatch(h, 0);
    ASSERT_GE(s, 0);
    seen.insert(SNDSYS_chanpub(s & 0xFF)->baseazimuth);
    SNDstop(s);
  }
  for (u16 a : seen) EXPECT_TRUE(allowed.count(a)) << a;
  EXPECT_TRUE(seen.count(SNDI_pantoazimuth(127)));  // clamped sums reach the edge

  // Group numbers run on, wrap past 255 to 1 and skip those still held.
  s32 last = SNDBANKI_findfreekey();
  // 300 calls are enough to pass the wrap. The remainder keeps out 0, which marks a voice without
  // a group: 254 gives 255, and 255 gives 1.
  for (s32 i = 0; i < 300; ++i) {
    const s32 next = SNDBANKI_findfreekey();
    EXPECT_EQ(next, last % 255 + 1);
    last = next;
  }
  // Fakes a sounding voice that owns the very next number. With last at 10 it holds 11, and the
  // finder must give 12.
  CHANPUB& held = *SNDSYS_chanpub(0);
  held.state = 1;
  held.group = u8(last % 255 + 1);
  EXPECT_EQ(SNDBANKI_findfreekey(), held.group % 255 + 1);
  held.state = 0;
  held.group = 0;
  SNDSYS_leavecritical();
}

TEST_F(SndBank, AFailedLayerStopsTheOthersAndOddRepresentationsAreRefused) {
  // SetUp already ran with the default options; the restart leaves one voice for two layers.
  sndtest::Down();
  options_.dspvoices = 1;
  ASSERT_TRUE(sndtest::Up(options_));
  sndbank::Bank bank;
  sndbank::Timbre first = Layer(3200), second = Layer(3200);
  first.Set(6, 50);  // the second, at priority 0, cannot steal it
  bank.patches.push_back({"two", false, {first, second}});
  sndbank::Timbre odd = Layer(800);
  odd.rep = 10;
  bank.patches.push_back({"odd", false, {odd}});
  Bytes& b = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(b, &h), 7);
  SNDSYS_entercritical();
  EXPECT_EQ(PlayPatch(h, 0), SND_ERR_NOVOICE);
  // The first layer got the voice before the second failed; it must not play on alone.
  EXPECT_EQ(VoicesInUse(), 0);
  EXPECT_EQ(PlayPatch(h, 1), SND_ERR_NOTPOSSIBLE);
  EXPECT_EQ(VoicesInUse(), 0);
  SNDSYS_leavecritical();
}

}  // namespace
