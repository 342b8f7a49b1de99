// Writers of animation files, big files, sequence files and skeletons.
#include "animfile/animfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/byteorder.h"

namespace animfile {
namespace {
// Turns in-memory descriptions of animation files, motion frames, big files, sequence files and
// skeletons into big-endian byte images. The builders append to one growing buffer: they reserve
// fixed-size records first, write the variable-length data behind them, then patch its offset back
// into the record. Places are held as offsets, not pointers, because an append can move the
// buffer's storage. For packed motion, FitCmpTable derives a table from the poses and
// EncodeCmpFrame packs each pose through EncodeChannel. Frames can be decoded only with the table
// that packed them, so the two must be stored together.
struct W {
  std::vector<u8> b;
  u32 At() const { return u32(b.size()); }
  // Pads with zeros up to a multiple of `a`, counted from the buffer's start and not from a memory
  // address; `a` must not be 0.
  void Align(u32 a = 4) {
    while (b.size() % a) b.push_back(0);
  }
  // Returns the offset of n new zero bytes. Builders rely on the zeros: an offset field that is
  // not patched later reads as 0, which stands for absent data.
  u32 Reserve(u32 n) {
    const u32 at = At();
    b.resize(b.size() + n, 0);
    return at;
  }
  void U8(u8 v) { b.push_back(v); }
  void U16(u16 v) {
    const u32 at = Reserve(2);
    plat::put_be16(&b[at], v);
  }
  void U32(u32 v) {
    const u32 at = Reserve(4);
    plat::put_be32(&b[at], v);
  }
  void F32(f32 v) {
    const u32 at = Reserve(4);
    plat::put_bef32(&b[at], v);
  }
  void Bytes(const std::vector<u8>& v) { b.insert(b.end(), v.begin(), v.end()); }
  // Overwrites bytes in place and does not grow the buffer, so the range must have been reserved
  // before.
  void Put16(u32 at, u16 v) { plat::put_be16(&b[at], v); }
  void Put32(u32 at, u32 v) { plat::put_be32(&b[at], v); }
};

// A compression table: six words, then bias, scale and bit tables.
u32 WriteCmp(W& w, const CmpTable& t) {
  w.Align();
  // The widths alone set the channel count; a shorter bias or scale list is filled up with zeros.
  const u32 n = t.NumChannels();
  // Words 0, 1, 2 and 5 get the count and the bias, scale and bit offsets; the words at 12 and 16
  // stay zero.
  const u32 at = w.Reserve(24);
  w.Put32(at, n);
  const u32 bias = w.Reserve(n * 2);
  for (u32 i = 0; i < n; ++i) w.Put16(bias + i * 2, u16(i < t.Bias.size() ? t.Bias[i] : 0));
  const u32 scale = w.Reserve(n * 2);
  for (u32 i = 0; i < n; ++i) w.Put16(scale + i * 2, u16(i < t.Scale.size() ? t.Scale[i] : 0));
  const u32 bits = w.Reserve(n * 2);
  for (u32 i = 0; i < n; ++i) {
    // Each bit entry is a pair of bytes, channel index then width, so the index has to fit in one
    // byte.
    w.b[bits + i * 2] = u8(i);
    w.b[bits + i * 2 + 1] = t.Widths[i];
  }
  w.Put32(at + 4, bias);
  w.Put32(at + 8, scale);
  w.Put32(at + 20, bits);
  // The three tables take 6 bytes a channel: three channels end at 24 + 18 = 42, padded here to
  // 44.
  w.Align();
  return at;
}

// Writes a list of offsets, one word per frame, with the frame data behind it, and returns the
// list's offset. Frame sizes are not stored.
u32 WriteFrames(W& w, const std::vector<std::vector<u8>>& frames) {
  w.Align();
  const u32 list = w.Reserve(u32(frames.size() * 4));
  for (size_t i = 0; i < frames.size(); ++i) {
    w.Align();
    w.Put32(list + u32(i) * 4, w.At());
    // An empty frame still takes one zero byte, so its offset is not shared with the frame after
    // it.
    w.Bytes(frames[i].empty() ? std::vector<u8>{0} : frames[i]);
  }
  w.Align();
  return list;
}
}  // namespace

// Appends one word for values that fit 12 signed bits, otherwise two. -1 becomes 0x0FFF, while
// 2048 no longer fits and becomes 0x1000, 0x0800.
void PushParam(std::vector<u16>* words, s32 value) {
  if (value >= -2048 && value <= 2047) {
    words->push_back(u16(value & 0xFFF));
    return;
  }
  // Two words: the high half as a 12-bit value with bit 12 set, then the low half.
  const u32 v = u32(value);
  // Only bits 16 to 27 go into the high word, so a value must fit 28 signed bits to come back
  // whole. -2049 gives 0x1FFF, 0xF7FF.
  const u16 hi = u16((v >> 16) & 0xFFF);
  words->push_back(u16(hi | 0x1000));
  words->push_back(u16(v & 0xFFFF));
}

std::vector<u8> Build(const File& f) {
  W w;
  // The 32-byte header comes first; its offset words are patched as each section gets its place,
  // and a section left out keeps 0.
  w.Reserve(32);
  w.Put16(0, f.ModelNum);
  w.Put16(2, f.FileNum);
  w.Put16(4, u16(f.Frames.size()));
  w.Put16(6, f.FileFormat);
  const bool groups8 = f.FileFormat & 0x8;
  // States.
  const u32 states = w.Reserve(4 + u32(f.States.size()) * 16);
  w.Put32(8, states);
  w.Put32(states, u32(f.States.size()));
  for (size_t i = 0; i < f.States.size(); ++i) {
    const State& s = f.States[i];
    const u32 rec = states + 4 + u32(i) * 16;
    w.Put16(rec, s.Id);
    w.Put16(rec + 2, s.FileNum);
    w.Align();
    const u32 al = w.Reserve(4 + u32(s.Anims.size()) * 8);
    w.Put32(rec + 4, al);
    // Flag 8 swaps the two halves of the list's first word: count then group with it, group then
    // count without.
    if (groups8) {
      w.Put16(al, u16(s.Anims.size()));
      w.Put16(al + 2, s.FrameGroup);
    } else {
      w.Put16(al, s.FrameGroup);
      w.Put16(al + 2, u16(s.Anims.size()));
    }
    for (size_t k = 0; k < s.Anims.size(); ++k) {
      const u32 e = al + 4 + u32(k) * 8;
      w.Put16(e, s.Anims[k].AnimNum);
      // The entry's second word stays 0 without state data. Otherwise it points to a plug-in
      // header, number 0 and data size, with the data behind it.
      if (s.Anims[k].HasStateData) {
        w.Align();
        const u32 p = w.At();
        w.U16(0);
        w.U16(u16(s.Anims[k].StateData.size()));
        w.Bytes(s.Anims[k].StateData);
        w.Align();
        w.Put32(e + 4, p);
      }
    }
    if (s.HasPlugin) {
      w.Align();
      const u32 p = w.At();
      w.U16(s.StatePlugin.PlugInNum);
      w.U16(u16(s.StatePlugin.Data.size()));
      w.Bytes(s.StatePlugin.Data);
      w.Align();
      w.Put32(rec + 8, p);
    }
    // An empty list with the flag set still writes a count of 0, whereas a cleared flag leaves the
    // record's offset itself at 0.
    if (s.HasTransitions) {
      w.Align();
      const u32 tl = w.Reserve(4 + u32(s.Transitions.size()) * 16);
      w.Put32(rec + 12, tl);
      w.Put32(tl, u32(s.Transitions.size()));
      for (size_t k = 0; k < s.Transitions.size(); ++k) {
        const Transition& t = s.Transitions[k];
        const u32 e = tl + 4 + u32(k) * 16;
        w.Put16(e, t.ToFileState);
        w.Put16(e + 2, t.ToAnim);
        w.Put16(e + 4, t.FromAnim);
        w.Put16(e + 6, t.FromAnimFrameStart);
        w.Put16(e + 8, t.FromAnimFrameEnd);
        if (t.HasPlugin) {
          w.Align();
          const u32 p = w.At();
          w.U16(0);
          // The data size covers what follows this header: 2 + 2 + 4 + 2 + 2 = 12 bytes.
          w.U16(12);
          w.U16(t.Plugin.Type);
          w.U16(t.Plugin.Frames);
          w.F32(t.Plugin.Weight);
          w.U16(t.Plugin.TransAnimFileID);
          w.U16(t.Plugin.TransAnimIndex);
          w.Put32(e + 12, p);
        }
      }
    }
  }
  // Animations.
  w.Align();
  const u32 anims = w.Reserve(4 + u32(f.Anims.size()) * 4);
  w.Put32(12, anims);
  w.Put32(anims, u32(f.Anims.size()));
  for (size_t i = 0; i < f.Anims.size(); ++i) {
    const Animation& a = f.Anims[i];
    // Streams are made of 16-bit words, so one with an odd word count leaves the next animation
    // off a 4-byte boundary without this.
    w.Align();
    w.Put32(anims + 4 + u32(i) * 4, w.At());
    const u32 n = u32(a.Words.size());
    w.U8(a.FrameTime);
    // The word count is split around the flags byte: 300 (0x012C) is written as 0x2C, flags, 0x01.
    w.U8(u8(n));
    w.U8(a.Flags);
    w.U8(u8(n >> 8));
    for (u16 word : a.Words) w.U16(word);
  }
  // Frames.
  const u32 frames = WriteFrames(w, f.Frames);
  w.Put32(16, f.Frames.empty() ? 0 : frames);
  if (groups8 && !f.Groups.empty()) {
    // The header reaches the groups through two offsets: one to this count word, one to the
    // 12-byte records of frame count, frame list and compression table.
    const u32 cnt = w.Reserve(4);
    w.Put32(cnt, u32(f.Groups.size()));
    w.Put32(24, cnt);
    const u32 recs = w.Reserve(u32(f.Groups.size()) * 12);
    w.Put32(28, recs);
    for (size_t g = 0; g < f.Groups.size(); ++g) {
      w.Put32(recs + u32(g) * 12, u32(f.Groups[g].Frames.size()));
      const u32 list = WriteFrames(w, f.Groups[g].Frames);
      w.Put32(recs + u32(g) * 12 + 4, f.Groups[g].Frames.empty() ? 0 : list);
    }
  }
  if (f.FileFormat & 0x1) {
    if (!(f.FileFormat & 0x4)) {
      // WriteCmp finishes before Put32 takes the address of the header word, so growth of the
      // buffer in between does no harm.
      if (f.Cmp.NumChannels()) w.Put32(20, WriteCmp(w, f.Cmp));
    } else if (groups8) {
      // Reads back the record offset patched in above; it is 0 when no groups were written, and
      // the loop then does not run.
      const u32 recs = plat::be32(&w.b[28]);
      for (size_t g = 0; recs && g < f.Groups.size(); ++g)
        if (f.Groups[g].Compressed) w.Put32(recs + u32(g) * 12 + 8, WriteCmp(w, f.Groups[g].Cmp));
    }
  }
  w.Reserve(8);
  w.Align();
  return w.b;
}

// ---- motion frames ------------------------------------------------------------------
namespace {
void Header(W& w, const Pose& p) {
  const u32 joints = u32(p.Angles.size() / 3);
  // The header has six bits for the joint count, so 63 is the most it can hold.
  w.U8(u8(joints & 0x3F));
  // Translations are stored in 1/4096 units, so the plain 16-bit form covers about -8 to 8 and
  // clamps beyond that.
  const s32 z = s32(std::lround(p.Root[2] * 4096.0f));
  u8 flags = 0;
  u16 zlo = u16(s16(std::clamp(z, -32768, 32767)));
  if (p.ExtendedZ) {
    const s32 zc = std::clamp(z, -131071, 131071);
    const u32 v = u32(zc) & 0x3FFFF;
    // Bit 7 marks the extended form, bits 3 and 4 carry bits 16 and 17 of Z, and bit 5 its sign. A
    // Z of -10 is -40960, or 0x36000 in 18 bits: flags 0xB8, low half 0x6000.
    flags = u8(0x80 | (((v >> 16) & 3) << 3) | (zc < 0 ? 0x20 : 0));
    zlo = u16(v);
  }
  w.U8(flags);
  w.U16(u16(p.Yaw));
  for (u32 k = 0; k < 2; ++k) w.U16(u16(s16(std::clamp(s32(std::lround(p.Root[k] * 4096.0f)), -32768, 32767))));
  w.U16(zlo);
}
}  // namespace

std::vector<u8> EncodeRawFrame(const Pose& p) {
  W w;
  Header(w, p);
  for (s16 a : p.Angles) w.U16(u16(a));
  return w.b;
}

s16 DecodeChannel(const CmpTable& t, u32 i, u32 field) {
  const u32 wd = t.Widths[i];
  // Moves the field's top bit into bit 15, so the cast restores its sign. Width 4, field 0xF gives
  // -4096; with scale 1000 and bias 100 the result is -125 + 100 = -25.
  const s16 stored = s16(u16(field << (16 - wd)));
  return s16(((s32(stored) * s32(t.Scale[i])) >> 15) + t.Bias[i]);
}

u32 EncodeChannel(const CmpTable& t, u32 i, s16 value) {
  const u32 wd = t.Widths[i];
  const s32 lo = -(1 << (wd - 1)), hi = (1 << (wd - 1)) - 1;
  // The 16-bit cast takes the difference the short way round the circle: from bias 32000 to value
  // -32000 is 1536, not -64000.
  const s32 diff = s16(u16(value - t.Bias[i]));
  // Angle units per field step: scale 1000 at width 4 gives 1000 * 4096 / 32768 = 125.
  const f64 step = f64(t.Scale[i]) * f64(1u << (16 - wd)) / 32768.0;
  // A scale of 0 or less would give no usable step, so 1 is used as the divisor instead.
  s32 best = std::clamp(s32(std::lround(diff / (step > 0 ? step : 1.0))), lo, hi);
  // The reader truncates: try the neighbours for the closest decoded value.
  s32 bestErr = 1 << 30;
  const s32 centre = best;
  // The centre is already clamped, so at least one candidate is in range. On equal errors the
  // lower candidate stays.
  for (s32 c = centre - 2; c <= centre + 2; ++c) {
    if (c < lo || c > hi) continue;
    const s32 e = std::abs(s32(s16(u16(DecodeChannel(t, i, u32(c) & ((1u << wd) - 1)) - value))));
    if (e < bestErr) bestErr = e, best = c;
  }
  // Keeps the low bits of the signed value: -1 at width 4 becomes 0xF, which DecodeChannel
  // sign-extends again.
  return u32(best) & ((1u << wd) - 1);
}

CmpTable FitCmpTable(const std::vector<Pose>& poses, u32 maxError) {
  CmpTable t;
  // The first pose sets the channel count, so the others need at least as many angles.
  const u32 n = poses.empty() ? 0 : u32(poses[0].Angles.size());
  for (u32 i = 0; i < n; ++i) {
    // The channel's values as offsets from the first, the short way round.
    const s32 ref = poses[0].Angles[i];
    s32 lo = 0, hi = 0;
    for (const Pose& p : poses) {
      const s32 d = s16(u16(p.Angles[i] - ref));
      lo = std::min(lo, d), hi = std::max(hi, d);
    }
    // Half the range, plus two units of margin. Offsets from -10 to 40 give 25 + 2 = 27, around a
    // bias 15 above the reference.
    const s32 half = (hi - lo + 1) / 2 + 2;
    t.Bias.push_back(s16(u16(ref + (lo + hi) / 2)));
    t.Scale.push_back(s16(std::min(half, 32767)));
    u8 wd = 16;
    for (u8 cand = 1; cand <= 16; ++cand) {
      const f64 step = f64(t.Scale.back()) * f64(1u << (16 - cand)) / 32768.0;
      // Half a step for rounding plus one unit for truncation must fit the error. Scale 1000 with
      // error 20 rejects width 5 (32.25) and takes width 6 (16.6).
      if (step / 2.0 + 1.0 <= f64(maxError)) {
        wd = cand;
        break;
      }
    }
    // Has to be stored before the check below, because EncodeChannel and DecodeChannel read the
    // width from the table.
    t.Widths.push_back(wd);
    // The fields' ends fall short of the range's by a step: widen until every
    // value decodes within the error.
    for (;;) {
      bool ok = true;
      for (const Pose& p : poses) {
        const s16 v = p.Angles[i];
        ok &= u32(std::abs(s32(s16(u16(DecodeChannel(t, i, EncodeChannel(t, i, v)) - v))))) <= maxError;
      }
      // 16 bits is the widest field, so the search ends there whatever error is left.
      if (ok || t.Widths[i] == 16) break;
      ++t.Widths[i];
    }
  }
  return t;
}

std::vector<u8> EncodeCmpFrame(const Pose& p, const CmpTable& t) {
  W w;
  Header(w, p);
  // Fields are packed from the top bit of 64-bit words downwards and may run across two words.
  // Widths 5 and 7 take bits 63-59 and 58-52.
  u64 word = 0;
  u32 used = 0;
  auto flush = [&]() {
    for (s32 k = 7; k >= 0; --k) w.U8(u8(word >> (k * 8)));
    word = 0;
    used = 0;
  };
  for (u32 i = 0; i < t.NumChannels(); ++i) {
    const u32 wd = t.Widths[i];
    // The table sets the number of fields; a channel the pose lacks is packed as angle 0.
    const u32 field = EncodeChannel(t, i, i < p.Angles.size() ? p.Angles[i] : 0);
    for (s32 b = s32(wd) - 1; b >= 0; --b) {
      word |= u64((field >> b) & 1) << (63 - used);
      if (++used == 64) flush();
    }
  }
  // A partly filled word is written whole with zeros below, so 100 bits of fields take 16 bytes.
  if (used) flush();
  return w.b;
}

std::vector<u8> BuildBig(u32 layout, const std::vector<BigEntry>& entries, const std::vector<std::vector<u8>>& cams) {
  W w;
  // This layout has no offset table: each entry is its id, size and motion bytes, back to back
  // without padding. Facial motion is not written.
  if (layout == 0) {
    w.U32(0x42494746);  // "BIGF"
    w.U32(16);
    w.U32(0);
    w.U32(u32(entries.size()));
    for (const BigEntry& e : entries) {
      w.U32(e.ModelID);
      w.U32(u32(e.CharMotion.size()));
      w.Bytes(e.CharMotion);
    }
    return w.b;
  }
  if (layout == 1) {
    // The leading word counts the camera bytes only, without itself or the padding behind them.
    u32 camBytes = 0;
    for (const auto& c : cams) camBytes += u32(c.size());
    w.U32(camBytes);
    for (const auto& c : cams) w.Bytes(c);
    w.Align();
  }
  const u32 start = w.At();
  w.U32(0x42494746);
  w.U32(16);
  w.U32(layout == 1 ? 1 : 2);
  w.U32(u32(entries.size()));
  // Two 16-byte headers per entry, body then facial: id, tag, size and offset.
  const u32 hdrs = w.Reserve(u32(entries.size()) * 32);
  (void)start;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::vector<u8>* files[2] = {&entries[i].CharMotion, &entries[i].FacialMotion};
    for (u32 h = 0; h < 2; ++h) {
      const u32 at = hdrs + u32(i) * 32 + h * 16;
      w.Put32(at, entries[i].ModelID);
      w.Put32(at + 4, h == 0 ? 0x4246434D : 0x4246464D);
      // An absent file keeps its id and tag, with size and offset left at 0.
      if (files[h]->empty()) continue;
      w.Align(32);
      w.Put32(at + 8, u32(files[h]->size()));
      // Counted from the start of the whole buffer, so in layout 1 it includes the camera block.
      w.Put32(at + 12, w.At());
      w.Bytes(*files[h]);
    }
  }
  return w.b;
}

namespace {
// Fills a 252-byte record already reserved at `at`, 12 bytes of pivot and 15 lists of 16, and
// appends the curves at the buffer's end.
void WriteCamera(W& w, u32 at, const Camera& c, u32 base) {
  for (u32 k = 0; k < 3; ++k) plat::put_bef32(&w.b[at + k * 4], c.Pivot[k]);
  for (u32 l = 0; l < 15; ++l) {
    const CurveList& cl = c.Lists[l];
    const u32 e = at + 12 + l * 16;
    w.Put16(e, cl.Type);
    w.Put16(e + 2, u16(cl.Curves.size()));
    plat::put_bef32(&w.b[e + 4], cl.StartTime);
    plat::put_bef32(&w.b[e + 8], cl.EndTime);
    if (cl.Curves.empty()) continue;
    w.Align();
    w.Put32(e + 12, w.At() - base);
    // Each curve has a fixed size by type, 48 bytes for type 1 and 28 otherwise; missing values
    // become 0 and surplus ones are dropped.
    const u32 nv = cl.Type == 1 ? 11 : 6;
    for (const Curve& cv : cl.Curves) {
      w.U8(cv.Static);
      w.U8(cv.Step);
      w.U16(0);
      for (u32 k = 0; k < nv; ++k) w.F32(k < cv.Values.size() ? cv.Values[k] : 0.0f);
    }
  }
}
// Fills a reserved record and appends its attachments. With `key` set the record must be 64 bytes
// long, as Base goes behind the usual 48.
void WritePlayer(W& w, u32 at, const Player& p, bool key) {
  w.Put32(at, p.IFF);
  w.Put32(at + 4, p.StartFrame);
  w.Put32(at + 8, p.EndFrame);
  w.Put16(at + 12, p.Major);
  w.Put16(at + 14, p.Minor);
  w.Put16(at + 16, p.StateIndex);
  w.b[at + 18] = p.HFlip;
  w.b[at + 19] = p.RightHand;
  w.Put32(at + 20, p.StaticModelIFF);
  const f32 v[4] = {p.Rot, p.X, p.Y, p.Z};
  for (u32 k = 0; k < 4; ++k) plat::put_bef32(&w.b[at + 24 + k * 4], v[k]);
  w.Put16(at + 40, u16(p.Attach.size()));
  w.Put16(at + 42, p.ModelID);
  if (key)
    for (u32 k = 0; k < 4; ++k) plat::put_bef32(&w.b[at + 48 + k * 4], p.Base[k]);
  w.Align();
  w.Put32(at + 44, w.At());
  for (const auto& a : p.Attach) {
    w.F32(a.first);
    w.U16(a.second);
    w.U16(0);
  }
}
}  // namespace

std::vector<u8> BuildCameraBlock(const std::vector<Camera>& cams, u32 blockStart) {
  W w;
  w.Reserve(u32(cams.size()) * 252);
  // Base 0 leaves the curve offsets relative to this block until the loop below shifts them.
  for (size_t i = 0; i < cams.size(); ++i) WriteCamera(w, u32(i) * 252, cams[i], 0);
  // Curve offsets are from the big file's start: shift them by the block's place.
  for (size_t i = 0; i < cams.size(); ++i)
    for (u32 l = 0; l < 15; ++l) {
      const u32 e = u32(i) * 252 + 12 + l * 16 + 12;
      const u32 off = plat::be32(&w.b[e]);
      // 0 means a list without curves and must stay 0. With one camera the first curves lie at
      // 252, and a blockStart of 4 makes that 256.
      if (off) w.Put32(e, off + blockStart);
    }
  return w.b;
}

std::vector<u8> BuildSeq(u32 version, const std::vector<Sequence>& seqs, bool camerasInFile) {
  W w;
  w.U32(version);
  w.U32(u32(seqs.size()));
  const u32 offs = w.Reserve(u32(seqs.size()) * 4);
  for (size_t i = 0; i < seqs.size(); ++i) {
    const Sequence& s = seqs[i];
    w.Align();
    const u32 at = w.Reserve(40);
    w.Put32(offs + u32(i) * 4, at);
    w.Put16(at, s.Index);
    w.Put16(at + 2, s.Motion);
    // The player count doubles as the key flag: 0xFFFF says there is no key player.
    w.Put16(at + 4, s.HasKey ? u16(s.Players.size()) : 0xFFFF);
    w.Put16(at + 6, u16(s.Statics.size()));
    w.Put32(at + 8, s.Flags);
    w.b[at + 12] = u8(s.Locators.size());
    w.b[at + 13] = u8(s.Groups.size());
    w.Put16(at + 14, u16(s.AICams.size()));
    // AI cameras.
    const u32 ai = w.Reserve(u32(s.AICams.size()) * 16);
    w.Put32(at + 20, ai);
    for (size_t k = 0; k < s.AICams.size(); ++k) {
      const AICamera& c = s.AICams[k];
      const u32 e = ai + u32(k) * 16;
      w.Put16(e, c.Shot);
      w.Put16(e + 2, c.Pitch);
      w.Put16(e + 4, c.Yaw);
      w.Put16(e + 6, c.Zoom);
      w.Put32(e + 8, c.IFF);
      plat::put_bef32(&w.b[e + 12], c.Weight);
    }
    // Key player (always present; ignored when the count says none).
    const u32 key = w.Reserve(64);
    w.Put32(at + 24, key);
    WritePlayer(w, key, s.Key, true);
    w.Align();
    const u32 pl = w.Reserve(u32(s.Players.size()) * 48);
    w.Put32(at + 28, pl);
    // The whole array is reserved before this loop, so the attachments land behind it and the
    // records stay 48 bytes apart.
    for (size_t k = 0; k < s.Players.size(); ++k) WritePlayer(w, pl + u32(k) * 48, s.Players[k], false);
    w.Align();
    const u32 st = w.Reserve(u32(s.Statics.size()) * 48);
    w.Put32(at + 32, st);
    for (size_t k = 0; k < s.Statics.size(); ++k) WritePlayer(w, st + u32(k) * 48, s.Statics[k], false);
    w.Align();
    const u32 gr = w.Reserve(u32(s.Groups.size()) * 8);
    w.Put32(at + 16, gr);
    for (size_t g = 0; g < s.Groups.size(); ++g) {
      const CamGroup& cg = s.Groups[g];
      w.Put16(gr + u32(g) * 8, cg.Id);
      w.Put16(gr + u32(g) * 8 + 2, u16(cg.Subs.size()));
      w.Align();
      const u32 subs = w.Reserve(u32(cg.Subs.size()) * 8);
      w.Put32(gr + u32(g) * 8 + 4, subs);
      for (size_t k = 0; k < cg.Subs.size(); ++k) {
        const SubGroup& sg = cg.Subs[k];
        const u32 e = subs + u32(k) * 8;
        w.Put16(e, sg.Id);
        const u16 n = sg.Cameras.empty() ? sg.NumCameras : u16(sg.Cameras.size());
        w.Put16(e + 2, n);
        // Without cameras in the file the subgroup keeps its count, and its offset stays 0.
        if (!camerasInFile || sg.Cameras.empty()) continue;
        w.Align();
        const u32 cams = w.Reserve(u32(sg.Cameras.size()) * 252);
        w.Put32(e + 4, cams);
        for (size_t c = 0; c < sg.Cameras.size(); ++c) WriteCamera(w, cams + u32(c) * 252, sg.Cameras[c], 0);
      }
    }
    w.Align();
    const u32 lc = w.Reserve(u32(s.Locators.size()) * 20);
    w.Put32(at + 36, lc);
    for (size_t k = 0; k < s.Locators.size(); ++k) {
      const Locator& l = s.Locators[k];
      const u32 e = lc + u32(k) * 20;
      w.Put16(e, l.Index);
      w.Put16(e + 2, u16(l.Data.size()));
      for (u32 c = 0; c < 3; ++c) plat::put_bef32(&w.b[e + 4 + c * 4], l.T[c]);
      w.Align();
      // Taken after the alignment, so it names the first data word; a locator without data still
      // gets an offset, with a count of 0.
      w.Put32(e + 16, w.At());
      for (s32 d : l.Data) w.U32(u32(d));
    }
  }
  w.Align();
  return w.b;
}

std::vector<u8> BuildSkeleton(u32 fileId, const std::vector<Joint>& joints) {
  W w;
  // A fixed part: 16 bytes of header, 64 bones of 16 bytes up to 1040, then 64 reference angles of
  // 6 bytes up to 1424.
  w.Reserve(1424);
  const u32 n = u32(joints.size());
  w.Put32(0, fileId);
  w.Put16(4, 0);
  w.Put16(6, u16(n));
  // The fixed tables hold 64 joints; the nodes and the name list below are sized by the real
  // count.
  for (u32 i = 0; i < n && i < 64; ++i) {
    const u32 bone = 16 + i * 16;
    for (u32 k = 0; k < 3; ++k) plat::put_bef32(&w.b[bone + k * 4], joints[i].Pos[k]);
    w.Put16(bone + 12, u16(s16(joints[i].Parent)));
    for (u32 k = 0; k < 3; ++k) w.Put16(1040 + i * 6 + k * 2, u16(joints[i].Ref[k]));
  }
  // Hierarchy nodes: a leaf's one slot names the root, which ends the walk.
  std::vector<std::vector<u32>> children(n);
  std::vector<u32> level(n, 0);
  for (u32 i = 0; i < n; ++i)
    if (joints[i].Parent >= 0 && u32(joints[i].Parent) < i) {
      children[joints[i].Parent].push_back(i);
      // One pass is enough because a parent comes before its children, so its level is already
      // final.
      level[i] = level[joints[i].Parent] + 1;
    }
  std::vector<u32> node(n);
  for (u32 i = 0; i < n; ++i) {
    const u32 slots = children[i].empty() ? 1 : u32(children[i].size());
    // All nodes get their places before links are written, since a parent points forward to
    // children that come later.
    node[i] = w.Reserve(8 + slots * 4);
    w.b[node[i]] = u8(children[i].size());
    w.b[node[i] + 1] = u8(level[i]);
    w.b[node[i] + 2] = u8(i);
  }
  for (u32 i = 0; i < n; ++i) {
    const s32 p = joints[i].Parent;
    // The root, and a joint whose parent does not come before it, points to node 0.
    w.Put32(node[i] + 4, node[p >= 0 && u32(p) < i ? u32(p) : 0]);
    if (children[i].empty()) w.Put32(node[i] + 8, node[0]);
    for (size_t k = 0; k < children[i].size(); ++k) w.Put32(node[i] + 8 + u32(k) * 4, node[children[i][k]]);
  }
  const u32 list = w.Reserve(n * 20);
  for (u32 i = 0; i < n; ++i) {
    w.Put32(list + i * 20, node[i]);
    // Copies up to 16 characters and fills the rest with zeros; a name of 16 or more has no
    // terminator.
    std::strncpy(reinterpret_cast<char*>(&w.b[list + i * 20 + 4]), joints[i].Name.c_str(), 16);
  }
  // Without joints there is no node 0 to point to, and both offsets stay 0.
  if (n) {
    w.Put32(8, node[0]);
    w.Put32(12, list);
  }
  return w.b;
}

}  // namespace animfile
