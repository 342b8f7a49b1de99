/*
 * Turns game events into sample requests. An added event is looked up in the bound databases and
 * waits in a queue of sixteen slots shared by the channels. SPCH_Choose takes the best event of a
 * channel, picks a sentence and a sample for each phrase, and leaves the result in gEventChoice,
 * from which SPCH_Play sends the requests; interrupting events take the shorter path through
 * SPCH_PlayLastEvent. An allocator must be set before SPCH_Init, because queued records live in
 * it. The random generator, the play history and the slot words inside the databases are shared
 * state.
 */
#include "Source/Common/speech/spch.h"

#include <cstring>
#include <new>

#include "Source/Common/sndlib/sndlib.h"
#include "platform/byteorder.h"
#include "platform/ptr32.h"

using plat::be16;
using plat::be32;

s32 gSPCH_Initialized = 0;
// Callers add events through this pointer so that a hook with the same signature can take its
// place; SPCH_Init sets it back.
AddEventFuncPtr gSPCH_AddEvent = SPCH_AddEventV;

namespace {

constexpr u32 kSlots = 16;
constexpr u32 kMaxPhrases = 12;
constexpr u32 kMaxPicks = 200;
constexpr u32 kMaxPasses = 200;
// Combination walk bound: a sentence with slots over many large banks would
// otherwise stall the frame.
constexpr u32 kMaxCombinations = 65536;
constexpr u32 kAnyAvail = 0x00FFFFFFu;  // blocks are checked before binding

SPCHAllocator* gSPCH_Allocator = nullptr;
// Bytes per second of sample data; zero or less makes ConvertTime return 0.
s32 gDataRate = 0;
// Added to the clock when events are chosen, so an event that would expire within that time
// already counts as expired.
s32 gPreLoadTicks = 0;
s32 gFilterSetting[kSPCH_NumChannels];
// Set while an event is being added or an interrupting one is played; AddEvent refuses new events
// meanwhile.
s32 gAddEventStatus = 0;
// Set while a channel plays, so a callback that calls SPCH_Play or SPCH_PlayLastEvent gets 0
// instead of recursing.
s32 gSPCHPlayStatus = 0;
SPCHType_ExtVecs gExtVecs{};

SampleRequestFuncPtr gRequestCb = nullptr;
TestSentenceRuleFuncPtr gTestRuleCb = nullptr;
SetSentenceRuleFuncPtr gSetRuleCb = nullptr;
EventRuleFuncPtr gEventRuleCb = nullptr;
ReparmFuncPtr gReparmCb = nullptr;

// An event record: word 0 the spec, words 1..n its parameters.
struct Record {
  u32* words = nullptr;
  u32 count = 0;  // words including the spec
};
// Parameters count from 1. Index 0 and indexes past the end read as 0, so a short record is
// harmless to the matching code.
u32 Parm(const Record& r, u32 k) { return k >= 1 && k < r.count ? r.words[k] : 0; }

void* Alloc(u32 size) { return gSPCH_Allocator ? gSPCH_Allocator->Allocate(size, 4, -1) : nullptr; }
void Free(void* p) {
  if (gSPCH_Allocator && p) gSPCH_Allocator->Deallocate(p);
}
void FreeRecord(Record& r) {
  Free(r.words);
  r = {};
}

// One queued event. While active it owns the record's words, and event points into the bound
// database. Channel 255 marks a slot that belongs to no channel.
struct Slot {
  s32 time;
  u16 subTick;
  u8 active;
  u8 channel;
  u8* event;
  Record record;
};
// count holds the active events per channel and last the slot of the newest one, or -1. Both must
// be kept in step wherever a slot is taken or cleared.
struct Queue {
  s32 count[kSPCH_NumChannels];
  s32 last[kSPCH_NumChannels];
  Slot slot[kSlots];
} gVoxEvents;
s32 gLastTick = 0;
u16 gLastSubTick = 0;

// The event last played on a channel and how many times in a row, used for the follow lists and
// the row limit. Event ID 0xFFFF means nothing has played yet.
struct InGame {
  EventSpec spec;
  s32 count;
} gVoxInGame[kSPCH_NumChannels];

// Both handle and index are kept, because the index can go stale between choosing and playing
// while the handle still identifies the bank.
struct PhraseChoice {
  s32 handle, bankIndex, subBank, sample;
};
// The sentence picked for a channel, waiting to be played. It owns its own copy of the record, so
// the queue slot can be cleared as soon as the choice is made.
struct Choice {
  u8* event;
  u8* sentence;
  s32 index;
  bool chosen;
  u32 phrases;
  Record record;
  PhraseChoice phrase[kMaxPhrases];
} gEventChoice[kSPCH_NumChannels];

// Random generator.
constexpr u32 kSeedDefault[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
u32 seedX[6];
struct RandEntry {
  u16 value, tag;
};
// The last 32 tagged draws of all tags together, as a ring whose newest entry is at
// gRandArrayIndex.
RandEntry gRandArray[32];
s32 gRandArrayIndex = 0;

// ---------------------------------------------------------------------------
// Layout helpers

struct SentenceView {
  u8* s;
  u8 weight, frequency, numPhrases, shortRule, numSlots, numWords;
  u32 wordsAt, slotsAt;
};
// Decodes a sentence header. The phrase offsets start at byte 8 and are padded to a multiple of
// four: with 5 phrases the context words begin at 16, and with 2 such words the slots begin at 24.
SentenceView ViewSentence(u8* s) {
  SentenceView v{};
  v.s = s;
  v.weight = s[0];
  v.frequency = s[1];
  v.numPhrases = u8(s[2] >> 2);
  v.shortRule = u8(s[2] & 3);
  v.numSlots = s[3];
  v.numWords = s[4];
  v.wordsAt = 8u + ((v.numPhrases + 3u) & ~3u);
  v.slotsAt = v.wordsAt + 4u * v.numWords;
  return v;
}
// Offsets are stored in units of four bytes, so a stored 16 means byte 64 of the event.
u8* SentenceAt(const SPCHEventView& e, u32 i) { return const_cast<u8*>(e.ev) + 4u * be16(e.ev + 12 + 2 * i); }
u8* PhraseAt(const SentenceView& s, u32 p) { return s.s + 4u * s.s[8 + p]; }
u32 SlotWord(const SentenceView& s, u32 i) { return be32(s.s + s.slotsAt + 4 * i); }
// Slots are scratch words inside the database block itself, so that block must be writable and two
// sentences cannot be evaluated at the same time.
void SetSlotWord(const SentenceView& s, u32 i, u32 w) { plat::put_be32(s.s + s.slotsAt + 4 * i, w); }

SPCHEventView View(u8* ev) {
  SPCHEventView v;
  SPCH_EventView(ev, kAnyAvail, v);
  return v;
}

// Packs a row's bytes from the top down, so rule 0 is bit 31, matching the masks built in
// iSPCH_ChooseSentence. Bytes past the fourth are ignored.
u32 RowBits(const SPCHEventView& e, u32 row) {
  u32 bits = 0;
  const u8* p = e.ev + e.rowsAt + row * e.rowBytes;
  for (u32 b = 0; b < e.rowBytes && b < 4; ++b) bits |= u32(p[b]) << (24 - 8 * b);
  return bits;
}

// A phrase's candidates are the count entries of the shared picks array starting at first; chosen
// is an index within that run, not a sample number.
struct PhrasePickInfo {
  s32 handle;
  s16 bankIndex, subBank;
  u8 first, count, chosen, done;
};
struct SentencePickInfo {
  PhrasePickInfo phrase[kMaxPhrases];
  u8 numPhrases, numPicks;
  u8 picks[kMaxPicks];
};

// Gives hundredths of a second. At 44100 bytes per second, 22050 bytes give 50. The product is 64
// bits wide so that large sizes do not overflow.
s32 ConvertTime(u32 bytes) { return gDataRate > 0 ? s32(u64(bytes) * 100u / u32(gDataRate)) : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Random numbers

void iSPCH_Zemseedrandom(u32 seed) {
  for (u32 i = 0; i < 6; ++i) seedX[i] = seed + kSeedDefault[i];
}

// Adds neighbouring words of the 192-bit state with carry, from s[4] down to s[0], then adds one
// to the whole number with s[5] as its lowest word. A sum smaller than one of its terms shows that
// it wrapped and gives the carry.
u32 iSPCH_Zemrandom() {
  u32* s = seedX;
  const u32 t = s[5] + s[4];
  const u32 c = t < s[4] ? 1u : 0u;
  s[4] = t;
  u32 old = s[3];
  s[3] = s[4] + s[3] + c;
  const u32 c2 = s[3] < old ? 1u : 0u;
  old = s[2];
  s[2] = s[3] + s[2] + c2;
  const u32 c1 = s[2] < old ? 1u : 0u;
  old = s[1];
  s[1] = s[2] + s[1] + c1;
  const u32 c0 = s[1] < old ? 1u : 0u;
  s[0] = s[1] + s[0] + c0;
  for (s32 i = 5; i >= 0; --i)
    if (++s[i] != 0) break;
  return s[0];
}

// Returns a value from 0 to n - 1. With tag -1 it is a plain draw that leaves the history alone;
// other tags avoid repeating their own recent values.
s32 iSPCH_Rand(s32 n, s32 tag) {
  // Scales the top 16 bits instead of taking a remainder: with n = 100, a top half of 0x8000 gives
  // 50.
  auto draw = [n] { return s32(((iSPCH_Zemrandom() >> 16) * u32(n)) >> 16); };
  if (tag == -1) return draw();
  // Half the range at most, so that there are always unused values left. With n = 6 the last three
  // values are avoided; with n = 1 the depth is 0 and the first draw is accepted.
  const s32 depth = n / 2 < 10 ? n / 2 : 10;
  s32 kept = -1, keptAge = -1;
  for (s32 attempt = 0; attempt < 32; ++attempt) {
    const s32 r = draw();
    // Position of r among this tag's last `depth` values (0: not there).
    s32 seen = 0, age = 0, at = gRandArrayIndex;
    // Walks back from the newest entry, counting those of this tag, so age 1 is the latest value
    // and a larger age was used longer ago.
    for (s32 k = 0; k < 33 && seen < depth; ++k) {
      const RandEntry& e = gRandArray[at];
      if (e.tag == u16(tag)) {
        ++seen;
        if (e.value == u16(r)) {
          age = seen;
          break;
        }
      }
      at = (at + 31) % 32;
    }
    if (age == 0) {
      kept = r;
      break;
    }
    // If all 32 attempts hit recent values, the one used longest ago is returned.
    if (age > keptAge) kept = r, keptAge = age;
  }
  gRandArrayIndex = (gRandArrayIndex + 1) % 32;
  gRandArray[gRandArrayIndex] = {u16(kept), u16(tag)};
  return kept;
}

void iSPCH_InitRandom(s32 seed) {
  // The filler tag 0xFFFF keeps unused entries from counting as history for the small bank indexes
  // used as tags.
  for (RandEntry& e : gRandArray) e = {0xFFFF, 0xFFFF};
  gRandArrayIndex = 0;
  const s32 mixed = s32(u32(seed) * 0x10001u);
  iSPCH_Zemseedrandom(u32(mixed));
  // Runs the generator on by an amount that depends on the seed. The remainder of a negative
  // number is not positive, so the count is 1 to 32 for positive values and 32 to 63 otherwise.
  const s32 draws = 32 - mixed % 32;
  for (s32 i = 0; i < draws; ++i) iSPCH_Rand(10, -1);
}

// ---------------------------------------------------------------------------
// Picking

namespace {

// Frees the record copy before clearing the rest, so it must run before a new choice is stored.
void ResetChoice(s32 ch) {
  Choice& c = gEventChoice[ch];
  FreeRecord(c.record);
  c.event = nullptr;
  c.sentence = nullptr;
  c.index = -1;
  c.chosen = false;
  c.phrases = 0;
  for (PhraseChoice& p : c.phrase) p = {-1, -1, -1, -1};
}

struct PickContext {
  EventSpec spec;
  u8* db;
  SPCHEventView ev;
  const Record* record;
};

// Finds the bank for a phrase according to its mode byte. Mode 0 uses the bank ID alone, mode 1
// also passes the event parameter to the lookup, and mode 2 uses the parameter as a sub-bank
// number inside the bank, which fails when out of bounds. Unknown modes fail.
bool iSPCH_GetPhraseBank(const PickContext& cx, u8* ph, PhrasePickInfo& pick) {
  const u16 id = be16(ph);
  const u32 value = Parm(*cx.record, ph[2]);
  s32 handle = -1, index = -1;
  pick.subBank = -1;
  switch (ph[3]) {
    case 0: index = iSPCH_FindBank(id, &handle); break;
    case 1: index = iSPCH_FindSubBank(id, u16(value), &handle); break;
    case 2:
      index = iSPCH_FindBank(id, &handle);
      if (index >= 0 && iSPCH_TestSubBankBounds(index, s32(value))) pick.subBank = s16(value);
      else index = -1;
      break;
    default: break;
  }
  if (index < 0) return false;
  pick.handle = handle;
  pick.bankIndex = s16(index);
  return true;
}

// Tests a sample's values against the phrase's 8-byte parameter entries. A value v stands for bit
// v, which must be in the entry's own mask and then in its source: 1 to 253 name an event
// parameter, 255 reads a slot or a global value. With v = 3 the bit is 8, so an event parameter of
// 10 matches.
bool iSPCH_MatchSample(const PickContext& cx, const SentenceView& sv, const u8* ph, const u8* bank, s32 sample) {
  const s32 q = s8(ph[4]);
  const u8 k = u8(bank[4] & 0x7F);
  const u8* values = iSPCH_GetSampleParmAddr(bank, sample);
  for (s32 j = 0; j < q && j < k; ++j) {
    const u8* pp = ph + 8 + 8 * j;
    const u32 v = values[j];
    if (v > 31) return false;
    const u32 bit = 1u << v;
    if (!(be32(pp) & bit)) return false;
    const u8 src = pp[4], slot = pp[6];
    if (src >= 1 && src <= 253) {
      if (!(Parm(*cx.record, src) & bit)) return false;
    } else if (src == 255) {
      // The top bit of the slot byte selects a slot of this sentence; without it the byte indexes
      // the database's global values, which outlast the sentence.
      if (slot & 0x80) {
        if (!(SlotWord(sv, slot & 0x7F) & bit)) return false;
      } else if (iSPCH_GlobalMatchParms(cx.db)[slot] != v) {
        return false;
      }
    }
  }
  return true;
}

// Source 254 marks an output. The bits of all candidates are collected in the slot, so a later
// phrase keeps every sample that could go with at least one of them; SlotTest settles the actual
// pairing.
void PostOutputs(const SentenceView& sv, const u8* ph, const u8* bank, s32 sample) {
  const s32 q = s8(ph[4]);
  const u8 k = u8(bank[4] & 0x7F);
  const u8* values = iSPCH_GetSampleParmAddr(bank, sample);
  for (s32 j = 0; j < q && j < k; ++j) {
    const u8* pp = ph + 8 + 8 * j;
    if (pp[4] == 254 && (pp[6] & 0x80) && values[j] < 32)
      SetSlotWord(sv, pp[6] & 0x7F, SlotWord(sv, pp[6] & 0x7F) | (1u << values[j]));
  }
}

// Whether every sample parameter fed by an event parameter shares a bit with
// it; otherwise no sample of the bank can match.
bool iSPCH_BankHasValidSamples(const PickContext& cx, const u8* ph, const u8* bank, const SPCHBankView& bv) {
  const s32 q = s8(ph[4]);
  for (s32 i = 0; i < q && i < bv.numParms; ++i) {
    const u8 src = ph[8 + 8 * i + 4];
    if (src >= 1 && src <= 253 && !(be32(bank + bv.masksAt + 4 * i) & Parm(*cx.record, src))) return false;
  }
  return true;
}

// Collects the phrase's usable samples and returns how many were added; 0 makes the whole sentence
// fail.
u32 iSPCH_ChooseSamples(const PickContext& cx, const SentenceView& sv, const u8* ph, SentencePickInfo& sp,
                        PhrasePickInfo& pick) {
  const u8* bank = iSPCH_BankHeader(pick.bankIndex);
  SPCHBankView bv;
  SPCH_BankView(bank, bv);
  if (!iSPCH_BankHasValidSamples(cx, ph, bank, bv)) return 0;
  u32 added = 0;
  s32 oldest = -1, oldestTime = 0;
  for (s32 s = 0; s < bv.numSamples; ++s) {
    if (!iSPCH_MatchSample(cx, sv, ph, bank, s)) continue;
    if (pick.subBank >= 0 && !iSPCH_ArrayBit(bank, s, pick.subBank)) continue;
    // In a cycling bank, a sample whose bit has been cleared by an earlier play is passed over.
    if (bv.cycle && !iSPCH_CycleBit(bank, s)) continue;
    const s32 t = iSPCHBank_GetSampleTimeInQueue(bank, s);
    if (t == 0) {
      if (sp.numPicks < kMaxPicks) {
        sp.picks[sp.numPicks++] = u8(s);
        ++added;
        PostOutputs(sv, ph, bank, s);
      }
    } else if (t > oldestTime) {
      oldest = s, oldestTime = t;
    }
  }
  // When each matching sample has a nonzero queue time, the one with the largest time is used, so
  // a repeat is preferred to dropping the sentence.
  if (added == 0 && oldest >= 0 && sp.numPicks < kMaxPicks) {
    sp.picks[sp.numPicks++] = u8(oldest);
    added = 1;
    PostOutputs(sv, ph, bank, oldest);
  }
  return added;
}

// A slot word of 0 means that no phrase has written it yet, so the reader has to wait.
bool InputsReady(const SentenceView& sv, const u8* ph) {
  for (s32 j = 0; j < s8(ph[4]); ++j) {
    const u8* pp = ph + 8 + 8 * j;
    if (pp[4] == 255 && (pp[6] & 0x80) && SlotWord(sv, pp[6] & 0x7F) == 0) return false;
  }
  return true;
}

// Gathers candidates for all phrases, in the order in which their inputs become ready. If phrase 0
// reads a slot that phrase 2 writes, the first pass handles phrase 2 and the second pass phrase 0.
// Phrases that wait on each other never become ready, and the pass limit turns that into a
// failure.
bool iSPCH_SentenceGetChoices(const PickContext& cx, SentencePickInfo& sp, const SentenceView& sv, s32 filter) {
  if (sv.numPhrases > kMaxPhrases) return false;
  // Short rule 1 admits a sentence only under filter 2, and short rule 2 only under the other
  // filters.
  if ((sv.shortRule == 1 && filter != 2) || (sv.shortRule == 2 && filter == 2)) return false;
  for (u32 i = 0; i < sv.numSlots; ++i) SetSlotWord(sv, i, 0);
  sp.numPhrases = sv.numPhrases;
  sp.numPicks = 0;
  for (u32 p = 0; p < sv.numPhrases; ++p) sp.phrase[p] = {-1, -1, -1, 0, 0, 0, 0};
  for (u32 pass = 0; pass < kMaxPasses; ++pass) {
    bool all = true;
    for (u32 p = 0; p < sv.numPhrases; ++p) {
      PhrasePickInfo& pick = sp.phrase[p];
      if (pick.done) continue;
      const u8* ph = PhraseAt(sv, p);
      if (!InputsReady(sv, ph)) {
        all = false;
        continue;
      }
      pick.first = sp.numPicks;
      if (!iSPCH_GetPhraseBank(cx, const_cast<u8*>(ph), pick)) return false;
      const u32 n = iSPCH_ChooseSamples(cx, sv, ph, sp, pick);
      if (n == 0) return false;
      pick.count = u8(n);
      pick.done = 1;
    }
    if (all) return true;
  }
  return false;
}

u32 ChosenValue(const SentencePickInfo& sp, u32 p, u32 j) {
  const PhrasePickInfo& pick = sp.phrase[p];
  const u8* bank = iSPCH_BankHeader(pick.bankIndex);
  // 32 is outside the value range 0 to 31 and so stands for no value.
  if (j >= u32(bank[4] & 0x7F)) return 32;
  return iSPCH_GetSampleParmAddr(bank, sp.picks[pick.first + pick.chosen])[j];
}

// Checks the one sample now chosen per phrase, where the candidate search worked with sets.
// Outputs overwrite the slot with a single bit: if one phrase writes value 4, the slot is 0x10,
// and a reader with value 5 tests 0x20 and fails the combination.
bool SlotTest(const SentencePickInfo& sp, const SentenceView& sv) {
  for (u32 i = 0; i < sv.numSlots; ++i) SetSlotWord(sv, i, 0);
  bool done[kMaxPhrases] = {};
  for (u32 pass = 0; pass < kMaxPasses; ++pass) {
    bool all = true;
    for (u32 p = 0; p < sp.numPhrases; ++p) {
      if (done[p]) continue;
      const u8* ph = PhraseAt(sv, p);
      bool wait = false;
      for (s32 j = 0; j < s8(ph[4]) && !wait; ++j) {
        const u8* pp = ph + 8 + 8 * j;
        if (!(pp[6] & 0x80)) continue;
        const u32 v = ChosenValue(sp, p, u32(j));
        if (v > 31) continue;
        const u32 word = SlotWord(sv, pp[6] & 0x7F);
        if (pp[4] == 255) {
          if (word == 0) wait = true;
          else if (!(word & (1u << v))) return false;
        }
      }
      if (wait) {
        all = false;
        continue;
      }
      for (s32 j = 0; j < s8(ph[4]); ++j) {
        const u8* pp = ph + 8 + 8 * j;
        const u32 v = ChosenValue(sp, p, u32(j));
        if (pp[4] == 254 && (pp[6] & 0x80) && v < 32) SetSlotWord(sv, pp[6] & 0x7F, 1u << v);
      }
      done[p] = true;
    }
    if (all) return true;
  }
  return false;
}

// Outputs without the slot bit go to the database's global values, where sentences evaluated later
// can read them through source 255.
void StoreGlobals(const PickContext& cx, const SentencePickInfo& sp, const SentenceView& sv) {
  for (u32 p = 0; p < sp.numPhrases; ++p) {
    if (sp.phrase[p].count == 0) continue;
    const u8* ph = PhraseAt(sv, p);
    for (s32 j = 0; j < s8(ph[4]); ++j) {
      const u8* pp = ph + 8 + 8 * j;
      const u32 v = ChosenValue(sp, p, u32(j));
      if (pp[4] == 254 && !(pp[6] & 0x80) && v < 32) iSPCH_GlobalMatchParms(cx.db)[pp[6]] = u8(v);
    }
  }
}

// Fixes one sample per phrase. Without slots or a length limit the phrases are independent, and
// each is drawn with its bank index as tag to avoid recent repeats. Otherwise whole combinations
// are tried until one passes.
bool iSPCH_SentenceMakeChoice(const PickContext& cx, SentencePickInfo& sp, const SentenceView& sv, s32 lengthLimit) {
  if (lengthLimit == 0 && sv.numSlots == 0) {
    for (u32 p = 0; p < sp.numPhrases; ++p) {
      PhrasePickInfo& pick = sp.phrase[p];
      if (pick.count == 0) return false;
      pick.chosen = u8(iSPCH_Rand(pick.count, pick.bankIndex));
    }
    StoreGlobals(cx, sp, sv);
    return true;
  }
  for (u32 p = 0; p < sp.numPhrases; ++p) {
    PhrasePickInfo& pick = sp.phrase[p];
    // Shuffles the phrase's candidates in place, so that the fixed walking order below still gives
    // a random result.
    for (s32 k = pick.count; k >= 2; --k) {
      const s32 r = iSPCH_Rand(k, -1);
      const u8 t = sp.picks[pick.first + k - 1];
      sp.picks[pick.first + k - 1] = sp.picks[pick.first + r];
      sp.picks[pick.first + r] = t;
    }
    pick.chosen = 0;
  }
  bool ok = false;
  for (u32 tries = 0; tries < kMaxCombinations; ++tries) {
    bool pass = true;
    if (lengthLimit > 0) {
      u32 bytes = 0;
      for (u32 p = 0; p < sp.numPhrases; ++p) {
        u32 size = 0;
        iSPCH_GetSampleSizeData(iSPCH_BankHeader(sp.phrase[p].bankIndex),
                                sp.picks[sp.phrase[p].first + sp.phrase[p].chosen], nullptr, &size);
        bytes += size;
      }
      // The limit is in the hundredths of a second that ConvertTime returns, summed over all
      // phrases.
      pass = ConvertTime(bytes) <= lengthLimit;
    }
    if (pass && sv.numSlots > 0) pass = SlotTest(sp, sv);
    if (pass) {
      ok = true;
      break;
    }
    // Odometer: the last phrase turns fastest.
    s32 p = s32(sp.numPhrases) - 1;
    // With 3 and 2 candidates the choices run 00, 01, 10, 11, 20, 21. When the first phrase wraps
    // as well, p drops below 0 and nothing is left to try.
    for (; p >= 0; --p) {
      if (++sp.phrase[p].chosen < sp.phrase[p].count) break;
      sp.phrase[p].chosen = 0;
    }
    if (p < 0) break;
  }
  StoreGlobals(cx, sp, sv);
  return ok;
}

// One attempt: 1 chosen, 0 none, -1 no sentences.
s32 iSPCH_ChooseSentence(s32 ch, const Record& rec) {
  if (!rec.words || rec.count == 0) return 0;
  const EventSpec spec = rec.words[0];
  s32 channel = -1;
  u8* db = iSPCH_FindEventDat(SPCH_SpecProjectID(spec), SPCH_SpecDatID(spec), &channel);
  if (!db || channel != ch) return 0;
  u8* evp = iSPCH_FindEvent(db, SPCH_SpecEventID(spec));
  if (!evp) return 0;
  PickContext cx{spec, db, View(evp), &rec};
  const SPCHEventView& ev = cx.ev;
  // An event that has already played rowLimit times in a row finds no sentence; a limit of 0 turns
  // this off.
  if (gVoxInGame[ch].spec == spec && ev.rowLimit >= 1 && gVoxInGame[ch].count >= ev.rowLimit) return 0;
  s32 filter = gFilterSetting[ch];
  s32 lengthLimit = 0;
  if (filter == 1) {
    if (ev.flags & kSPCH_EvFilterLength) lengthLimit = be16(db + 20);
    else filter = 0;
  }
  // Rule answers: rules with a parameter first.
  u32 trueMask = 0, ignoreMask = 0;
  for (int withParm = 1; withParm >= 0; --withParm) {
    for (u32 r = 0; r < ev.numRules && r < 32; ++r) {
      const u8* rule = ev.ev + ev.rulesAt + 3 * r;
      if ((rule[1] != 0) != (withParm == 1)) continue;
      const s32 answer = gTestRuleCb ? gTestRuleCb(spec, rule[0], s32(Parm(rec, rule[1])), db[9]) : -1;
      // Bits follow the row layout, rule 0 in bit 31. A negative answer, or having no callback,
      // takes the rule out of the comparison; 0 counts as false.
      if (answer == 1) trueMask |= 1u << (31 - r);
      else if (answer < 0) ignoreMask |= 1u << (31 - r);
    }
  }
  const u32 S = ev.numSentences;
  if (S == 0) return -1;
  // Weighted order, then weight 0 in index order.
  u8 order[kSPCH_MaxSentences];
  u32 weights[kSPCH_MaxSentences];
  u32 total = 0, n = 0;
  for (u32 i = 0; i < S; ++i) {
    const u8 code = SentenceAt(ev, i)[0];
    // The low five bits are the weight and the top three a power of four: code 0x43 gives 3 << 4,
    // or 48.
    weights[i] = u32(code & 31) << (2 * (code >> 5));
    total += weights[i];
  }
  // Draws without putting back, so the result is a full order and not just one pick. With weights
  // 3 and 1, draws 0 to 2 take the first sentence and 3 the second.
  while (total > 0) {
    s32 r = iSPCH_Rand(s32(total), -1);
    u32 i = 0;
    for (; i < S; ++i) {
      r -= s32(weights[i]);
      if (r < 0) break;
    }
    if (i >= S) break;
    order[n++] = u8(i);
    total -= weights[i];
    weights[i] = 0;
  }
  for (u32 i = 0; i < S; ++i)
    if ((SentenceAt(ev, i)[0] & 31) == 0) order[n++] = u8(i);
  u32 present = 0;
  if (ev.flags & kSPCH_EvExactMatch) {
    // Two bits per parameter say what counts as present: type 1 means not zero, type 2 means not
    // -1, and the other types never count. The sentence's stored mask must then equal the result
    // exactly.
    const u32 types = be32(ev.ev + ev.exactAt);
    for (u32 p = 1; p <= 16; ++p) {
      const u32 type = (types >> (2 * (p - 1))) & 3, v = Parm(rec, p);
      if ((type == 1 && v != 0) || (type == 2 && v != 0xFFFFFFFFu)) present |= 1u << (p - 1);
    }
  }
  for (u32 o = 0; o < n; ++o) {
    const u32 i = order[o];
    const SentenceView sv = ViewSentence(SentenceAt(ev, i));
    // The frequency is a percentage: draws run from 0 to 99, so 100 always passes and 0 never
    // does.
    if (u32(iSPCH_Rand(100, -1)) >= sv.frequency) continue;
    bool ctxOk = true;
    for (u32 w = 0; w < sv.numWords && w < ev.numContexts; ++w) {
      const u32 word = be32(sv.s + sv.wordsAt + 4 * w);
      // A zero word sets no condition; otherwise it must share a bit with the event parameter that
      // the context entry names.
      if (word != 0 && !(word & Parm(rec, ev.ev[ev.contextsAt + 3 * w + 1]))) ctxOk = false;
    }
    if (!ctxOk) continue;
    if (ev.numRules >= 1 && ev.numRules <= 32) {
      // The first S rows hold the wanted answers and the next S rows say which rules matter. With
      // a care row of 0xC0000000 and a wanted row of 0x80000000, rule 0 must be true and rule 1
      // false.
      const u32 cared = RowBits(ev, S + i) & ~ignoreMask;
      if ((trueMask & cared) != (RowBits(ev, i) & cared)) continue;
    }
    if ((ev.flags & kSPCH_EvExactMatch) && be16(ev.ev + ev.exactAt + 4 + 2 * i) != present) continue;
    SentencePickInfo sp;
    if (!iSPCH_SentenceGetChoices(cx, sp, sv, filter) || !iSPCH_SentenceMakeChoice(cx, sp, sv, lengthLimit)) continue;
    Choice& c = gEventChoice[ch];
    ResetChoice(ch);
    c.event = evp;
    c.sentence = sv.s;
    c.index = s32(i);
    c.chosen = true;
    c.phrases = sp.numPhrases;
    // If this allocation fails the choice stands with an empty record, and MakeSampleRequests then
    // sends nothing.
    c.record.words = static_cast<u32*>(Alloc(4 * rec.count));
    if (c.record.words) {
      std::memcpy(c.record.words, rec.words, 4 * rec.count);
      c.record.count = rec.count;
    }
    for (u32 p = 0; p < sp.numPhrases; ++p) {
      const PhrasePickInfo& pk = sp.phrase[p];
      c.phrase[p] = {pk.handle, pk.bankIndex, pk.subBank, sp.picks[pk.first + pk.chosen]};
    }
    return 1;
  }
  return 0;
}

// Retries only when no sentence fitted; an event with no sentences at all is not retried. The
// callback is handed the record's own words, so a change made there is seen by the next attempt.
s32 iSPCH_ChooseSingleSentence(s32 ch, Record& rec) {
  s32 r = iSPCH_ChooseSentence(ch, rec);
  if (r == 0 && gReparmCb) {
    // A callback answer of 0 still earns one more try, then ends the retries.
    for (s32 attempt = 0;; ++attempt) {
      const s32 again = gReparmCb(attempt, rec.words);
      if (again < 0) break;
      r = iSPCH_ChooseSentence(ch, rec);
      if (r != 0 || again == 0) break;
    }
  }
  return r > 0 ? 1 : 0;
}

// The rules of kind 0 or 3 whose parameter the played sentence uses.
void iSPCH_RuleSet(s32 ch) {
  if (!gSetRuleCb) return;
  const Choice& c = gEventChoice[ch];
  const EventSpec spec = c.record.count ? c.record.words[0] : 0;
  const SPCHEventView ev = View(c.event);
  const SentenceView sv = ViewSentence(c.sentence);
  const s32 datId = SPCH_SpecDatID(spec);
  for (u32 r = 0; r < ev.numRules; ++r) {
    const u8* rule = ev.ev + ev.rulesAt + 3 * r;
    if (rule[2] != 0 && rule[2] != 3) continue;
    if (rule[1] == 0) continue;
    bool used = false;
    for (u32 p = 0; p < c.phrases && !used; ++p) {
      const u8* ph = PhraseAt(sv, p);
      // In modes 1 and 2 the parameter selects the bank, so it counts as used even if no sample
      // parameter refers to it.
      if ((ph[3] == 1 || ph[3] == 2) && ph[2] == rule[1]) used = true;
      for (s32 j = 0; j < s8(ph[4]) && !used; ++j)
        if (ph[8 + 8 * j + 4] == rule[1]) used = true;
    }
    if (used) gSetRuleCb(spec, rule[0], s32(Parm(c.record, rule[1])), datId);
  }
}

// The chosen samples' rule values: each phrase parameter with a rule index.
void iSPCH_ConstantRuleSet(s32 ch) {
  if (!gSetRuleCb) return;
  const Choice& c = gEventChoice[ch];
  const EventSpec spec = c.record.count ? c.record.words[0] : 0;
  const SPCHEventView ev = View(c.event);
  const SentenceView sv = ViewSentence(c.sentence);
  const s32 datId = SPCH_SpecDatID(spec);
  for (u32 p = 0; p < c.phrases; ++p) {
    const u8* ph = PhraseAt(sv, p);
    const u8* bank = iSPCH_BankHeader(c.phrase[p].bankIndex);
    if (!bank) continue;
    const u8* values = iSPCH_GetSampleParmAddr(bank, c.phrase[p].sample);
    for (s32 j = 0; j < s8(ph[4]); ++j) {
      const u8 ri = ph[8 + 8 * j + 5];
      if (ri == 255 || !values || j >= (bank[4] & 0x7F) || values[j] > 31) continue;
      // Rule indexes above 7 or past the event's rules are reported with ID -1. The value goes out
      // as a bit, so 5 becomes 0x20.
      const s32 id = ri <= 7 && ri < ev.numRules ? ev.ev[ev.rulesAt + 3 * ri] : -1;
      gSetRuleCb(spec, id, s32(1u << values[j]), datId);
    }
  }
}

s32 MakeSampleRequests(s32 ch, bool interrupt) {
  Choice& c = gEventChoice[ch];
  if (!gRequestCb || c.record.count == 0) return 0;
  const EventSpec spec = c.record.words[0];
  if (!iSPCH_FindEventDat(SPCH_SpecProjectID(spec), SPCH_SpecDatID(spec), nullptr)) return 0;
  for (u32 p = 0; p < c.phrases; ++p) {
    PhraseChoice& pc = c.phrase[p];
    // Checks all banks before the first request goes out, so a line is sent whole or not at all. A
    // bank that has moved is found again by its handle.
    if (iSPCH_BankHandle(pc.bankIndex) != pc.handle) pc.bankIndex = iSPCH_FindBankIndexFromHandle(pc.handle);
    if (pc.bankIndex < 0) return 0;  // a bank went: the line is cancelled
  }
  u32 total = 0;
  for (u32 p = 0; p < c.phrases; ++p) {
    const PhraseChoice& pc = c.phrase[p];
    u8* bank = iSPCH_BankHeader(pc.bankIndex);
    SPCHBankView bv;
    SPCH_BankView(bank, bv);
    if (bv.cycle) iSPCH_ClearCycleBit(bank, pc.sample);
    u32 offset = 0, size = 0;
    iSPCH_GetSampleSizeData(bank, pc.sample, &offset, &size);
    // Sub-banks repeat the same layout at a fixed distance: with an end of 10 units of 16 bytes,
    // sub-bank 2 adds 320 bytes.
    if (pc.subBank >= 0) offset += u32(pc.subBank) * (u32(bv.end) * bv.unitSize);
    SPCHType_SampleRequestData rq{};
    rq.bankNum = pc.handle;
    rq.sampleOffset = offset;
    rq.numBytes = size;
    rq.eventSpec = spec;
    rq.channel = ch;
    rq.subID = pc.subBank >= 0 ? pc.subBank : bv.subId;
    rq.datID = SPCH_SpecDatID(spec);
    // Only the first phrase interrupts; if the later ones did too, they would cut into their own
    // line.
    rq.interruptFlag = interrupt && p == 0 ? 1 : 0;
    gRequestCb(&rq);
    // Feeds the queue times that iSPCH_ChooseSamples uses to avoid recent samples.
    iSPCHBank_AddToQueue(bank, pc.sample);
    total += size;
  }
  return ConvertTime(total);
}

// Reports the rules, sends the requests and updates the streak, then drops the choice. The result
// is the phrase count, so a sentence without phrases gives 0.
s32 PlayChosen(s32 ch) {
  Choice& c = gEventChoice[ch];
  s32 result = 0;
  if (c.chosen) {
    iSPCH_RuleSet(ch);
    iSPCH_ConstantRuleSet(ch);
    const bool interrupt = (View(c.event).flags & kSPCH_EvInterrupt) != 0;
    MakeSampleRequests(ch, interrupt);
    const EventSpec spec = c.record.count ? c.record.words[0] : SPCH_MakeEventSpec(0, 0, be16(c.event));
    // The streak is counted by event ID; a different event starts again at 1.
    if (SPCH_SpecEventID(gVoxInGame[ch].spec) == SPCH_SpecEventID(spec)) ++gVoxInGame[ch].count;
    else gVoxInGame[ch] = {spec, 1};
    result = s32(c.phrases);
  }
  ResetChoice(ch);
  return result;
}

// Frees the slot's record and keeps count and last in step. Setting the channel to 255 makes a
// second call on the same slot leave the counters alone.
void ClearEvent(s32 i) {
  if (i < 0 || u32(i) >= kSlots) return;
  Slot& s = gVoxEvents.slot[i];
  FreeRecord(s.record);
  s.active = 0;
  if (s.channel < kSPCH_NumChannels) {
    if (gVoxEvents.last[s.channel] == i) gVoxEvents.last[s.channel] = -1;
    if (gVoxEvents.count[s.channel] > 0) --gVoxEvents.count[s.channel];
  }
  s.channel = 255;
}

// An expiry of 0 means the event never expires; an age equal to the expiry is still valid.
bool Expired(const Slot& s, s32 now) {
  const u16 expiry = be16(s.event + 2);
  return expiry != 0 && now - s.time > s32(expiry);
}

// Finds the channel's best queued event: highest priority, then youngest, then latest within the
// same tick. Expired events met on the way are cleared. With a follow list, events whose ID is not
// on it are skipped untouched.
s32 ChooseEventSearch(s32 ch, const u8* follow) {
  const s32 now = SPCHEXT_gettick() + gPreLoadTicks;
  s32 best = -1;
  u32 bestPrio = 0;
  s32 bestAge = 0;
  u16 bestSub = 0;
  for (u32 i = 0; i < kSlots; ++i) {
    Slot& s = gVoxEvents.slot[i];
    if (!s.active || s.channel != ch) continue;
    if (follow) {
      bool in = false;
      for (u32 k = 0; k < follow[0]; ++k)
        if (be16(follow + 2 + 2 * k) == be16(s.event)) in = true;
      if (!in) continue;
    }
    const s32 age = now - s.time;
    const u16 expiry = be16(s.event + 2);
    if (expiry != 0 && s32(expiry) < age) {
      ClearEvent(s32(i));
      continue;
    }
    const u16 prio = be16(s.event + 4);
    if (gFilterSetting[ch] == 1 && (s.event[10] & kSPCH_EvFilterPriority)) {
      s32 c2 = -1;
      const EventSpec sp = s.record.words[0];
      u8* db = iSPCH_FindEventDat(SPCH_SpecProjectID(sp), SPCH_SpecDatID(sp), &c2);
      // Under filter 1, a flagged event below the database's threshold is passed over but stays
      // queued.
      if (db && prio < be16(db + 22)) continue;
    }
    if (best < 0 || prio > bestPrio || (prio == bestPrio && (age < bestAge || (age == bestAge && s.subTick > bestSub)))) {
      best = s32(i), bestPrio = prio, bestAge = age, bestSub = s.subTick;
    }
  }
  return best;
}

// Events on the follow list of the last played event go first, even ahead of higher priorities;
// the whole queue is searched only when none of them is waiting.
s32 ChooseEvent(s32 ch) {
  const EventSpec last = gVoxInGame[ch].spec;
  if (SPCH_SpecEventID(last) != 0xFFFF) {
    u8* db = iSPCH_FindEventDat(SPCH_SpecProjectID(last), SPCH_SpecDatID(last), nullptr);
    u8* ev = db ? iSPCH_FindEvent(db, SPCH_SpecEventID(last)) : nullptr;
    if (ev) {
      const SPCHEventView v = View(ev);
      if (v.followAt) {
        const s32 r = ChooseEventSearch(ch, ev + v.followAt);
        if (r >= 0) return r;
      }
    }
  }
  return ChooseEventSearch(ch, nullptr);
}

// Once an event is chosen, older ones on the channel are dropped unless flagged to stay until they
// expire. The sub-tick decides between events of the same tick.
void ClearOldEvents(s32 ch, s32 chosen) {
  const Slot& c = gVoxEvents.slot[chosen];
  for (u32 i = 0; i < kSlots; ++i) {
    const Slot& s = gVoxEvents.slot[i];
    if (s32(i) == chosen || !s.active || s.channel != ch) continue;
    const bool earlier = s.time < c.time || (s.time == c.time && s.subTick < c.subTick);
    if (earlier && !(s.event[10] & kSPCH_EvKeepTillExpires)) ClearEvent(s32(i));
  }
}

// Queues an event, taking over the record on success by emptying the caller's copy. On failure the
// caller still owns it.
s32 AddEvent(Record& rec) {
  if (gAddEventStatus || !rec.words || rec.count == 0) return 0;
  const EventSpec spec = rec.words[0];
  s32 ch = -1;
  u8* db = iSPCH_FindEventDat(SPCH_SpecProjectID(spec), SPCH_SpecDatID(spec), &ch);
  u8* ev = db ? iSPCH_FindEvent(db, SPCH_SpecEventID(spec)) : nullptr;
  if (!ev || ch < 0 || u32(ch) >= kSPCH_NumChannels) return 0;
  gAddEventStatus = 1;
  s32 result = 0;
  // Draws run from 0 to 99, so a stored 24 passes 25 times in 100, 99 always passes and a negative
  // value never does.
  if (iSPCH_Rand(100, -1) <= s8(ev[9])) {
    const s32 i = iSPCH_FindEventSlot(be16(ev + 4), ch);
    if (i >= 0) {
      Slot& s = gVoxEvents.slot[i];
      const s32 now = SPCHEXT_gettick();
      // Numbers the events added within one tick, since the clock alone could not order them.
      gLastSubTick = now == gLastTick ? u16(gLastSubTick + 1) : 0;
      gLastTick = now;
      // A slot taken from a lower-priority event still holds that event's record, which is freed
      // here before being overwritten.
      FreeRecord(s.record);
      s.time = now;
      s.subTick = gLastSubTick;
      s.event = ev;
      s.channel = u8(ch);
      s.record = rec;
      rec = {};
      ++gVoxEvents.count[ch];
      s.active = 1;
      gVoxEvents.last[ch] = i;
      result = 1;
    }
  }
  gAddEventStatus = 0;
  if (result && (ev[10] & kSPCH_EvInterrupt)) {
    gAddEventStatus = 1;  // nothing the callback does may add meanwhile
    SPCH_PlayLastEvent(ch);
    gAddEventStatus = 0;
  }
  return result;
}

}  // namespace

// Looks for a free slot, then for an expired event on any channel, then for an event of the same
// channel whose priority is not above the new one. Returns -1 if all three fail, and the new event
// is lost.
s32 iSPCH_FindEventSlot(u16 priority, s32 channel) {
  for (u32 i = 0; i < kSlots; ++i)
    if (!gVoxEvents.slot[i].active) return s32(i);
  const s32 now = SPCHEXT_gettick();
  for (u32 i = 0; i < kSlots; ++i) {
    if (Expired(gVoxEvents.slot[i], now)) {
      ClearEvent(s32(i));
      return s32(i);
    }
  }
  for (u32 i = 0; i < kSlots; ++i) {
    Slot& s = gVoxEvents.slot[i];
    if (s.channel == channel && be16(s.event + 4) <= priority) {
      // Unlike ClearEvent this leaves the record in place; AddEvent frees it when it fills the
      // slot.
      s.active = 0;
      if (gVoxEvents.count[channel] > 0) --gVoxEvents.count[channel];
      if (gVoxEvents.last[channel] == s32(i)) gVoxEvents.last[channel] = -1;
      return s32(i);
    }
  }
  return -1;
}

s32 iSPCH_ChannelEventCount(s32 channel) {
  return channel >= 0 && u32(channel) < kSPCH_NumChannels ? gVoxEvents.count[channel] : 0;
}

// ---------------------------------------------------------------------------
// Public operations

void SPCH_SetAllocator(SPCHAllocator* allocator) { gSPCH_Allocator = allocator; }

// Returns 0 without an allocator. All callbacks but the request function are cleared, so they have
// to be set after this call.
s32 SPCH_Init(SampleRequestFuncPtr request, s32 gameNum, s32 dataRate) {
  if (!gSPCH_Allocator) return 0;
  gRequestCb = request;
  gTestRuleCb = nullptr;
  gSetRuleCb = nullptr;
  gEventRuleCb = nullptr;
  gReparmCb = nullptr;
  gSPCH_AddEvent = SPCH_AddEventV;
  gDataRate = dataRate;
  gGameNum = gameNum;
  // Seeding from the game number makes the random sequence the same for the same number.
  iSPCH_InitRandom(gameNum);
  for (s32 ch = 0; ch < s32(kSPCH_NumChannels); ++ch) ResetChoice(ch);
  SPCH_SetPreLoadTicks(0);
  for (s32& f : gFilterSetting) f = 0;
  iSPCH_UnbindAll();
  iSPCH_ForgetBanks();
  for (u32 i = 0; i < kSlots; ++i) {
    FreeRecord(gVoxEvents.slot[i].record);
    gVoxEvents.slot[i] = {};
    gVoxEvents.slot[i].channel = 255;
  }
  for (u32 ch = 0; ch < kSPCH_NumChannels; ++ch) {
    gVoxEvents.count[ch] = 0;
    gVoxEvents.last[ch] = -1;
    gVoxInGame[ch] = {SPCH_MakeEventSpec(0, 0, 0xFFFF), 0};
  }
  gLastTick = 0;
  gLastSubTick = 0;
  gAddEventStatus = 0;
  gSPCHPlayStatus = 0;
  gSPCH_Initialized = kSPCH_InitializedMark;
  return 1;
}

void SPCH_Deinit() {
  // The mark makes a second call, or one without a successful SPCH_Init, do nothing.
  if (gSPCH_Initialized != kSPCH_InitializedMark) return;
  gSPCH_Initialized = 0;
  gRequestCb = nullptr;
  gTestRuleCb = nullptr;
  gSetRuleCb = nullptr;
  gEventRuleCb = nullptr;
  gReparmCb = nullptr;
  iSPCH_ForgetBanks();
  iSPCH_UnbindAll();
}

// Ignored before SPCH_Init, which would clear the callbacks anyway.
void SPCH_InitRuleCallbacks(TestSentenceRuleFuncPtr test, SetSentenceRuleFuncPtr set) {
  if (gSPCH_Initialized != kSPCH_InitializedMark) return;
  gTestRuleCb = test;
  gSetRuleCb = set;
}

void SPCH_SetEventRuleCallbacks(EventRuleFuncPtr rule, ReparmFuncPtr reparm) {
  gEventRuleCb = rule;
  gReparmCb = reparm;
}

// Plain data at 22050 Hz and 16 bits gives 44100 bytes per second; the two compressed kinds give
// 4410 and 12600.
s32 SPCH_GetSampleDataRate(s32 sampleRate, s32 sampleBits, s32 compression) {
  s32 rate = sampleRate * sampleBits / 8;
  if (compression == kSPCH_Compression_Quorvel) rate /= 10;
  else if (compression == kSPCH_Compression_XA) rate = rate * 2 / 7;
  return rate;
}

// Copies the parameters behind the spec word, so the caller's array need not outlive the call.
s32 SPCH_AddEventWords(EventSpec spec, s32 count, const s32* words) {
  if (count < 0) count = 0;
  Record rec;
  rec.words = static_cast<u32*>(Alloc(4u * u32(count + 1)));
  if (!rec.words) return 0;
  rec.count = u32(count + 1);
  rec.words[0] = spec;
  for (s32 i = 0; i < count; ++i) rec.words[i + 1] = u32(words[i]);
  const s32 r = AddEvent(rec);
  FreeRecord(rec);  // empty when queued
  return r;
}

s32 SPCH_AddEventList(EventSpec spec, s32 count, va_list args) {
  s32 words[256];
  if (count < 0) count = 0;
  // Limits the list to the local array; further arguments are not read.
  if (count > 256) count = 256;
  for (s32 i = 0; i < count; ++i) words[i] = va_arg(args, s32);
  return SPCH_AddEventWords(spec, count, words);
}

s32 SPCH_AddEventV(EventSpec spec, s32 count, ...) {
  va_list args;
  va_start(args, count);
  const s32 r = SPCH_AddEventList(spec, count, args);
  va_end(args);
  return r;
}

// Picks an event and a sentence and leaves them for SPCH_Play. An event that the rule callback
// rejects, or that finds no sentence, is removed and the search goes on, so the loop ends when the
// channel has nothing left.
s32 SPCH_Choose(s32 ch) {
  if (ch < 0 || u32(ch) >= kSPCH_NumChannels || gVoxEvents.count[ch] <= 0) return 0;
  for (;;) {
    const s32 i = ChooseEvent(ch);
    if (i < 0) return 0;
    Slot& s = gVoxEvents.slot[i];
    const s32 verdict = gEventRuleCb ? gEventRuleCb(s.record.words[0], s.record.words) : kSPCH_EventRule_OK;
    if (verdict == kSPCH_EventRule_OK) {
      ResetChoice(ch);
      if (iSPCH_ChooseSingleSentence(ch, s.record)) {
        ClearOldEvents(ch, i);
        ClearEvent(i);
        return 1;
      }
    }
    ClearEvent(i);
  }
}

s32 SPCH_Play(s32 ch) {
  if (gSPCHPlayStatus || ch < 0 || u32(ch) >= kSPCH_NumChannels) return 0;
  gSPCHPlayStatus = 1;
  s32 r = 0;
  // A choice made earlier by SPCH_Choose is played as it is; otherwise one is made now.
  if (gEventChoice[ch].chosen || SPCH_Choose(ch)) r = PlayChosen(ch);
  gSPCHPlayStatus = 0;
  return r;
}

// Skips the priority search and plays the channel's newest event, replacing any choice that was
// waiting. The event leaves the queue even if no sentence fits.
s32 SPCH_PlayLastEvent(s32 ch) {
  if (gSPCHPlayStatus || ch < 0 || u32(ch) >= kSPCH_NumChannels) return 0;
  const s32 i = gVoxEvents.last[ch];
  if (i < 0 || u32(i) >= kSlots) return 0;
  gSPCHPlayStatus = 1;
  ResetChoice(ch);
  const s32 chosen = iSPCH_ChooseSingleSentence(ch, gVoxEvents.slot[i].record);
  ClearEvent(i);
  const s32 r = chosen ? PlayChosen(ch) : 0;
  gSPCHPlayStatus = 0;
  return r;
}

// Also resets the play history, so row limits and follow lists start afresh. Records are returned
// through the current allocator, which must therefore still be set.
void SPCH_ClearEventQueue() {
  for (u32 i = 0; i < kSlots; ++i) {
    Slot& s = gVoxEvents.slot[i];
    if (!s.active) continue;
    s.active = 0;
    FreeRecord(s.record);
    if (s.channel < kSPCH_NumChannels && gVoxEvents.count[s.channel] > 0) --gVoxEvents.count[s.channel];
    s.channel = 255;
  }
  for (u32 ch = 0; ch < kSPCH_NumChannels; ++ch) {
    gVoxEvents.last[ch] = -1;
    gVoxEvents.count[ch] = 0;
    gVoxInGame[ch] = {SPCH_MakeEventSpec(0, 0, 0xFFFF), 0};
  }
}

// ---------------------------------------------------------------------------
// Registry: each event of a bound database answers one audio-core function.

namespace {

constexpr u32 kCbSpeechEvent = 0x53500001u;

// The subscription carries the event spec as its user value, so one callback serves all events.
// The event's own byte tells how many words to read from the parameter block; a null block adds
// nothing.
void iSPCH_VormCb(Vorm::Parameter parameter, u32 user) {
  const EventSpec spec = user;
  u8* db = iSPCH_FindEventDat(SPCH_SpecProjectID(spec), SPCH_SpecDatID(spec), nullptr);
  u8* ev = db ? iSPCH_FindEvent(db, SPCH_SpecEventID(spec)) : nullptr;
  if (!ev || !parameter) return;
  const s32 n = s8(ev[11]);
  SPCH_AddEventWords(spec, n, static_cast<const s32*>(parameter));
}

const Vorm::CallbackDecl kSpeechCallbacks[] = {{kCbSpeechEvent, iSPCH_VormCb, nullptr, nullptr}};
VORM_DECLARE_CALLBACKS(kSpeechCallbacks);

// The table holds 32-byte entries: name offset and ID halves first, the function handle at 8 and
// the client at 16.
u8* RegistryEntry(u8* db, u32 e) { return db + be32(db + 4) + 32u * e; }

}  // namespace

// Subscribes the database's events, building handles and clients inside the block itself, which
// must therefore stay in place until iSPCH_ReleaseVorm. Byte 11 is set to 1 so that a second call
// does nothing.
void iSPCH_InitVorm(u8* db) {
  if (!db || be32(db + 4) == 0 || db[11] != 0) return;
  const u32 n = be16(db + 16);
  if (!Ptr32<u8>::fits(db + be32(db + 4) + 32u * n)) return;  // not in the console map
  const char* names = reinterpret_cast<const char*>(db + be32(db + 4) + 32u * n);
  for (u32 e = 0; e < n; ++e) {
    u8* entry = RegistryEntry(db, e);
    u8* ev = db + 4u * be16(db + 24 + 2 * e);
    auto* handle = new (entry + 8) Vorm::FunctionHandle{};
    auto* client = new (entry + 16) Vorm::FunctionClient{};
    const Vorm::InterfaceId id{names + be32(entry), s16(be16(entry + 4)), s16(be16(entry + 6))};
    if (handle->Set(id) != 0) continue;
    client->callback = kCbSpeechEvent;
    client->user = SPCH_MakeEventSpec(db[8], db[9], be16(ev));
    // A zero callback marks an entry that is not subscribed, so the release loop leaves it alone.
    if (Vorm::Function::Subscribe(*handle, client) != 0) client->callback = 0;
  }
  db[11] = 1;
}

void iSPCH_ReleaseVorm(u8* db) {
  if (!db || be32(db + 4) == 0 || db[11] != 1) return;
  const u32 n = be16(db + 16);
  // One lock covers the whole loop, so the events are withdrawn together.
  Vorm::System::Lock();
  for (u32 e = 0; e < n; ++e) {
    u8* entry = RegistryEntry(db, e);
    auto* handle = reinterpret_cast<Vorm::FunctionHandle*>(entry + 8);
    auto* client = reinterpret_cast<Vorm::FunctionClient*>(entry + 16);
    if (client->callback == kCbSpeechEvent) Vorm::Function::UnsubscribeFast(*handle, client);
    client->callback = 0;
  }
  Vorm::System::Unlock();
  db[11] = 0;
}

SPCHType_ExtVecs* SPCH_GetExtVecs() { return &gExtVecs; }
void SPCH_SetPreLoadTicks(s32 ticks) { gPreLoadTicks = ticks; }
// Without a clock the time is always 0, and queued events do not age.
s32 SPCHEXT_gettick() { return gExtVecs.spchGetTick ? gExtVecs.spchGetTick() : 0; }
