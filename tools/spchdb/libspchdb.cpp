/*
 * Lays a Database or a Bank out as one big-endian byte image by appending to a growing vector.
 * Offset tables are reserved as zeros and patched when the record they point to is about to be
 * written. Event offsets count 4-byte words from the image start, sentence offsets from their
 * event and phrase offsets from their sentence, so padding has to come before each patch. Counts
 * and offsets are cast to their field widths unchecked; callers must keep them in range.
 */
#include "spchdb/spchdb.h"

#include "platform/byteorder.h"

namespace spchdb {
namespace {

// Alignment is measured from the given start, not from the vector's beginning: start 24 and size
// 31 add one zero byte.
void Pad4(std::vector<u8>& out, size_t from) {
  while ((out.size() - from) % 4) out.push_back(0);
}
void Put16(std::vector<u8>& out, u16 v) {
  out.push_back(u8(v >> 8));
  out.push_back(u8(v));
}
void Put32(std::vector<u8>& out, u32 v) {
  Put16(out, u16(v >> 16));
  Put16(out, u16(v));
}

void WriteSentence(std::vector<u8>& out, const Sentence& s) {
  const size_t at = out.size();
  out.push_back(s.weight);
  out.push_back(s.frequency);
  out.push_back(u8((s.phrases.size() << 2) | (s.shortRule & 3)));
  out.push_back(s.numSlots);
  out.push_back(u8(s.contexts.size()));
  out.insert(out.end(), 3, 0);
  const size_t table = out.size();
  out.insert(out.end(), s.phrases.size(), 0);
  Pad4(out, at);
  for (u32 w : s.contexts) Put32(out, w);
  out.insert(out.end(), 4u * s.numSlots, 0);
  for (size_t p = 0; p < s.phrases.size(); ++p) {
    const Phrase& ph = s.phrases[p];
    // One byte counts words from the sentence start, so a phrase must begin within 255 words. One
    // phrase without contexts or slots gets 3: 8 header bytes plus a table padded to 4.
    out[table + p] = u8((out.size() - at) / 4);
    Put16(out, ph.bank);
    out.push_back(ph.parm);
    out.push_back(ph.ref);
    out.push_back(u8(ph.parms.size()));
    out.insert(out.end(), 3, 0);
    for (const PhraseParm& pp : ph.parms) {
      Put32(out, pp.allowed);
      out.push_back(pp.source);
      out.push_back(pp.rule);
      out.push_back(pp.slot);
      out.push_back(0);
    }
  }
}

void WriteEvent(std::vector<u8>& out, const Event& e) {
  const size_t at = out.size();
  const size_t S = e.sentences.size(), R = e.rules.size();
  Put16(out, e.id);
  Put16(out, e.expiry);
  Put16(out, e.priority);
  out.push_back(u8(S));
  out.push_back(u8(R));
  out.push_back(u8((e.contexts.size() << 4) | (e.rowLimit & 15)));
  out.push_back(u8(e.probability));
  u8 flags = e.flags;
  if (!e.follow.empty()) flags |= 16;
  out.push_back(flags);
  out.push_back(u8(e.numParms));
  const size_t table = out.size();
  out.insert(out.end(), 2 * S, 0);
  Pad4(out, at);
  for (const Rule& r : e.rules) {
    out.push_back(r.id);
    out.push_back(r.parm);
    out.push_back(r.kind);
  }
  Pad4(out, at);
  const size_t B = (R + 7) / 8;
  for (int pass = 0; pass < 2; ++pass)
    for (const Sentence& s : e.sentences) {
      const u32 bits = pass == 0 ? s.required : s.care;
      // Rule 0 is bit 31 of the mask, so the top byte goes first; rules past 32 have no bit and
      // get zero bytes. Nine rules take two bytes a row.
      for (size_t b = 0; b < B; ++b) out.push_back(b < 4 ? u8(bits >> (24 - 8 * b)) : 0);
    }
  Pad4(out, at);
  for (u8 c : e.contexts) {
    out.push_back(0);
    out.push_back(c);
    out.push_back(0);
  }
  Pad4(out, at);
  if (flags & 8) {
    Put32(out, e.typeMask);
    for (const Sentence& s : e.sentences) Put16(out, s.parmMask);
    Pad4(out, at);
  }
  if (flags & 16) {
    out.push_back(u8(e.follow.size()));
    out.push_back(0);
    for (u16 id : e.follow) Put16(out, id);
    Pad4(out, at);
  }
  for (size_t i = 0; i < S; ++i) {
    plat::put_be16(&out[table + 2 * i], u16((out.size() - at) / 4));
    WriteSentence(out, e.sentences[i]);
  }
}

}  // namespace

std::vector<u8> BuildDatabase(const Database& db) {
  std::vector<u8> out;
  Put16(out, 0x0310);
  Put16(out, 0);
  Put32(out, 0);  // registry offset, patched below
  out.push_back(db.project);
  out.push_back(db.datId);
  out.push_back(0);
  out.push_back(0);
  Put32(out, 0);
  Put16(out, u16(db.events.size()));
  out.push_back(db.numGlobals);
  out.push_back(0);
  Put16(out, db.filterLength);
  Put16(out, db.priorityThreshold);
  out.insert(out.end(), 2 * db.events.size(), 0);
  Pad4(out, 0);
  out.insert(out.end(), db.numGlobals, 255);
  Pad4(out, 0);
  for (size_t e = 0; e < db.events.size(); ++e) {
    // The table starts right behind the 24-byte header. Two events and no globals put the first
    // event at byte 28, stored as 7.
    plat::put_be16(&out[24 + 2 * e], u16(out.size() / 4));
    WriteEvent(out, db.events[e]);
  }
  if (!db.registry.empty()) {
    plat::put_be32(&out[4], u32(out.size()));
    std::string names;
    for (const RegistryEntry& r : db.registry) {
      // Name offsets count from the start of the string pool that follows the 32-byte records:
      // after a first name "ab" the second offset is 3.
      Put32(out, u32(names.size()));
      Put16(out, r.system);
      Put16(out, r.interface);
      out.insert(out.end(), 24, 0);
      names += r.name;
      names += '\0';
    }
    out.insert(out.end(), names.begin(), names.end());
    Pad4(out, 0);
  }
  return out;
}

std::vector<u8> BuildBank(const Bank& b) {
  std::vector<u8> out;
  const size_t N = b.samples.size();
  Put16(out, b.id);
  Put16(out, b.sub);
  out.push_back(u8((b.cycle ? 0x80 : 0) | (b.numParms & 0x7F)));
  out.push_back(u8(N));
  out.push_back(b.recentLen);
  out.push_back(b.unitCode);
  Put16(out, b.end);
  Put16(out, b.arrayCount);
  for (const Sample& s : b.samples) {
    Put16(out, s.start);
    for (u8 k = 0; k < b.numParms; ++k) out.push_back(k < s.parms.size() ? s.parms[k] : 0);
  }
  Pad4(out, 0);
  for (u8 k = 0; k < b.numParms; ++k) {
    // Values 1 and 3 give 0x0A. A sample too short to have this parameter adds no bit, although
    // its row was filled with 0.
    u32 m = 0;
    if (k < b.masks.size()) m = b.masks[k];
    else
      for (const Sample& s : b.samples)
        if (k < s.parms.size() && s.parms[k] < 32) m |= 1u << s.parms[k];
    Put32(out, m);
  }
  if (b.cycle) {
    out.push_back(b.cycleGroups);
    out.insert(out.end(), (N + 7) / 8, 0);
  }
  if (b.recentLen) {
    out.push_back(0);
    out.insert(out.end(), b.recentLen, 255);
  }
  if (b.arrayCount != 0xFFFF) {
    // Three array entries of 5 samples need 15 bits, so 2 bytes; bytes not supplied become 0xFF,
    // all present.
    const size_t bytes = (size_t(b.arrayCount) * N + 7) / 8;
    for (size_t i = 0; i < bytes; ++i) out.push_back(i < b.arrayBits.size() ? b.arrayBits[i] : 0xFF);
  }
  return out;
}

}  // namespace spchdb
