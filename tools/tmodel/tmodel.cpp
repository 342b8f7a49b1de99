// Model-file writer.
//
// [SECTION] image writer  [SECTION] display lists  [SECTION] chunks  [SECTION] samples
#include "tmodel/tmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "platform/byteorder.h"
#include "platform/gx.h"

namespace tmodel {

// ---- [SECTION] image writer -----------------------------------------------------------------
namespace {

// Serialises a Model into one big-endian image: a 16-byte header, a table of 16-byte chunk
// records, then the chunk bodies with their attached data. Build first queues a size and a fill
// function for each chunk the model has, then reserves the table and runs the fills in order; they
// append to the single growing buffer and write offsets back into records reserved earlier. Places
// are passed as offsets because growth can move the storage. DisplayList and ChannelData encode
// drawing data for the geometry chunk, and SampleModel makes an input of roughly a wanted size.
struct Writer {
  std::vector<u8> b;
  u32 Alloc(size_t n, u32 align = 4) {
    // Both the gap and the new block are zeros, so callers leave a field unwritten to mean zero. A
    // buffer of 5 bytes asked for 3 at alignment 4 grows to 8, returns 8 and ends at 11.
    b.resize((b.size() + align - 1) / align * align);
    const u32 at = u32(b.size());
    b.resize(b.size() + n, 0);
    return at;
  }
  void U8(u32 at, u32 v) { b[at] = u8(v); }
  void U16(u32 at, u32 v) { plat::put_be16(&b[at], u16(v)); }
  void U32(u32 at, u32 v) { plat::put_be32(&b[at], v); }
  void F32(u32 at, f32 v) { plat::put_bef32(&b[at], v); }
  void Vec(u32 at, const f32* v, u32 n) {
    for (u32 i = 0; i < n; ++i) F32(at + 4 * i, v[i]);
  }
  // Writes no terminator: callers keep n below the room they reserved, and the zeroed byte after
  // the text ends the string.
  void Chars(u32 at, const std::string& s, size_t n) { std::memcpy(&b[at], s.data(), std::min(s.size(), n)); }
  u32 Str(const std::string& s) {
    const u32 at = Alloc(s.size() + 1, 1);
    Chars(at, s, s.size());
    return at;
  }
  u32 Skeleton(const tmodel::Skeleton& s) {
    const u32 at = Alloc(20);
    const u32 n = u32(s.Bones.size());
    U32(at, n);
    // Without bones the three offsets stay zero, as the fifth field does without a scale.
    if (n) {
      const u32 names = Alloc(16 * n, 1);
      for (u32 i = 0; i < n; ++i) Chars(names + 16 * i, s.Bones[i].Name, 15);
      const u32 bones = Alloc(16 * n);
      for (u32 i = 0; i < n; ++i) {
        Vec(bones + 16 * i, s.Bones[i].Pos.data(), 3);
        // A parent of -1 is stored as 0xFFFF.
        U16(bones + 16 * i + 12, u16(s.Bones[i].Parent));
        U8(bones + 16 * i + 14, s.Bones[i].Push);
      }
      const u32 angles = Alloc(6 * n, 2);
      for (u32 i = 0; i < n; ++i)
        for (u32 k = 0; k < 3; ++k) U16(angles + 6 * i + 2 * k, u16(s.Bones[i].Angles[k]));
      U32(at + 4, names);
      U32(at + 8, bones);
      U32(at + 12, angles);
    }
    if (s.HasScale) {
      const u32 sc = Alloc(12);
      Vec(sc, s.Scale.data(), 3);
      U32(at + 16, sc);
    }
    return at;
  }
  void BoxAt(u32 at, const Box& box) {
    Vec(at, box.Min.data(), 4);
    Vec(at + 16, box.Max.data(), 4);
  }
};

u32 CompCount(const Channel& c) {
  // Cnt picks the longer form: three against two for positions, two against one for texture
  // coordinates.
  switch (c.Attr) {
    case GX_VA_POS: return c.Cnt ? 3 : 2;
    case GX_VA_NRM: return 3;
    case GX_VA_CLR0: case GX_VA_CLR1: return 4;
    default: return c.Cnt ? 2 : 1;
  }
}

bool ElemSize(const Channel& c, u32* size, std::string* error) {
  const bool colour = c.Attr == GX_VA_CLR0 || c.Attr == GX_VA_CLR1;
  // The range starts at positions, which shuts out the matrix-index attributes numbered before
  // them.
  if (c.Attr < GX_VA_POS || c.Attr > GX_VA_TEX7) {
    *error = "channel attribute " + std::to_string(c.Attr) + " is not written";
    return false;
  }
  if (colour) {
    // For colours Type names a pixel format, for other attributes a number format, so the two are
    // tested apart.
    if (c.Type != GX_RGBA8) {
      *error = "colour channels are written as RGBA8";
      return false;
    }
    *size = 4;
  } else if (c.Type == GX_S8 || c.Type == GX_S16 || c.Type == GX_F32) {
    *size = CompCount(c) * (c.Type == GX_S8 ? 1 : c.Type == GX_S16 ? 2 : 4);
  } else {
    *error = "channel components are written as s8, s16 or f32";
    return false;
  }
  if (c.Attr == GX_VA_NRM && c.Cnt != 0) {
    *error = "normals are written as three components";
    return false;
  }
  // Build stores the vector count as values divided by components, which is exact only when
  // nothing is left over.
  if (c.Values.size() % CompCount(c)) {
    *error = "channel values are not whole vectors";
    return false;
  }
  return true;
}

// The channel's vectors in their stored form.
std::vector<u8> ChannelData(const Channel& c) {
  const u32 n = CompCount(c);
  std::vector<u8> out;
  for (size_t i = 0; i < c.Values.size(); ++i) {
    const f32 v = c.Values[i];
    if (c.Attr == GX_VA_CLR0 || c.Attr == GX_VA_CLR1) {
      out.push_back(u8(std::clamp(std::lround(v), 0L, 255L)));
    } else if (c.Type == GX_S8) {
      // Frac is the number of fraction bits: 1.5 with Frac 6 becomes 96, while 3 would be 192 and
      // is held at 127.
      out.push_back(u8(s8(std::clamp(std::lround(std::ldexp(v, c.Frac)), -128L, 127L))));
    } else if (c.Type == GX_S16) {
      // The high byte goes first: 15 with Frac 6 is 960, or 0x03C0, stored as 03 C0.
      const s16 s = s16(std::clamp(std::lround(std::ldexp(v, c.Frac)), -32768L, 32767L));
      out.push_back(u8(u16(s) >> 8));
      out.push_back(u8(s));
    } else {
      u8 be[4];
      plat::put_bef32(be, v);
      out.insert(out.end(), be, be + 4);
    }
  }
  (void)n;
  return out;
}

}  // namespace

// ---- [SECTION] display lists ---------------------------------------------------------------------
std::vector<u8> DisplayList(const Geometry& g) {
  std::vector<u8> dl;
  auto be16 = [&](u32 v) {
    dl.push_back(u8(v >> 8));
    dl.push_back(u8(v));
  };
  const bool skinned = !g.Matrices.empty();
  std::map<u8, u32> slot;  // bone -> matrix slot
  if (skinned) {
    // Slots are given in order of first use by a corner, so a vertex that no triangle uses takes
    // none.
    for (u16 c : g.Corners) {
      const u8 bone = c < g.Matrices.size() ? g.Matrices[c] : 0;
      if (!slot.count(bone) && slot.size() < 10) {
        // The size must be read before slot[bone] adds the entry, or numbering would start at 1.
        const u32 s = u32(slot.size());
        slot[bone] = s;
        dl.push_back(GX_LOAD_INDX_A);
        be16(bone);
        // The top four bits hold the word count less one and the low twelve the matrix memory
        // address. Slot 2 is 12 words at address 24, giving 0xB018; its normal matrix is 9 words
        // at 0x412, giving 0x8412.
        be16((11u << 12) | (12 * s));
        dl.push_back(GX_LOAD_INDX_B);
        be16(bone);
        be16((8u << 12) | (0x400 + 9 * s));
      }
    }
  }
  const u32 nCh = g.UseChannelsOf >= 0 ? 0 : u32(g.Channels.size());
  (void)nCh;
  // The draw header's count has 16 bits and a triangle must not be split between draws; 65535 is
  // 21845 whole triangles.
  const size_t maxPerDraw = 65535 / 3 * 3;
  for (size_t first = 0; first < g.Corners.size(); first += maxPerDraw) {
    const size_t n = std::min(maxPerDraw, g.Corners.size() - first);
    dl.push_back(u8(u32(GX_TRIANGLES) | u32(GX_VTXFMT0)));
    be16(u32(n));
    for (size_t i = first; i < first + n; ++i) {
      const u16 v = g.Corners[i];
      if (skinned) {
        const u8 bone = v < g.Matrices.size() ? g.Matrices[v] : 0;
        // The hardware counts matrix memory in rows of four words and a position matrix takes
        // three, so slot 2 is written as 6.
        dl.push_back(u8(3 * (slot.count(bone) ? slot[bone] : 0)));
      }
      // One 16-bit index per channel; the caller gives the channel count.
      for (size_t k = 0; k < g.Channels.size(); ++k) be16(v);
    }
  }
  // The list length is stored in 32-byte blocks; 100 bytes are filled up to 128 with commands that
  // do nothing.
  dl.resize((dl.size() + 31) / 32 * 32, GX_NOP);
  return dl;
}

// ---- [SECTION] chunks ----------------------------------------------------------------------------
bool Build(const Model& m, std::vector<u8>* out, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  Writer w;
  struct ChunkOut {
    const char* Id;
    u8 Version;
    std::function<u32(u32 body)> Size;  // body bytes
    std::function<bool(u32 body)> Fill;
  };
  std::vector<ChunkOut> chunks;
  // size is captured by value because it is a parameter of this call, while the fills hold
  // references to m, w and error; they run before Build returns.
  auto add = [&](const char* id, u8 version, u32 size, std::function<bool(u32)> fill) {
    chunks.push_back({id, version, [size](u32) { return size; }, std::move(fill)});
  };

  if (!m.Info.empty())
    add("Info", 1, u32(m.Info.size() + 1), [&](u32 at) {
      // The body is one byte longer than the text, which leaves the closing zero.
      w.Chars(at, m.Info, m.Info.size());
      return true;
    });
  if (!m.Lights.empty() || !m.Optics.empty())
    add("Lite", 0, 16, [&](u32 at) {
      const u32 no = u32(m.Optics.size()), nl = u32(m.Lights.size());
      w.U32(at, no);
      w.U32(at + 8, nl);
      if (no) {
        const u32 o = w.Alloc(24 * no);
        for (u32 i = 0; i < no; ++i) {
          w.Vec(o + 24 * i, m.Optics[i].Position.data(), 3);
          w.Vec(o + 24 * i + 12, m.Optics[i].Direction.data(), 3);
        }
        w.U32(at + 4, o);
      }
      if (nl) {
        const u32 l = w.Alloc(104 * nl);
        for (u32 i = 0; i < nl; ++i) {
          const Light& L = m.Lights[i];
          // A record is 4 bytes of type, 16 of name, three vectors of 16, two of 12 and three
          // floats: 104 bytes.
          const u32 r = l + 104 * i;
          w.U32(r, L.Type);
          w.Chars(r + 4, L.Name, 15);
          w.Vec(r + 20, L.Color.data(), 4);
          w.Vec(r + 36, L.ShadowColor.data(), 4);
          w.Vec(r + 52, L.Decay.data(), 4);
          w.Vec(r + 68, L.Direction.data(), 3);
          w.Vec(r + 80, L.Position.data(), 3);
          w.F32(r + 92, L.Intensity);
          w.F32(r + 96, L.Cone);
          w.F32(r + 100, L.Spread);
        }
        w.U32(at + 12, l);
      }
      return true;
    });
  if (!m.Materials.empty())
    add("Matl", 1, 8, [&](u32 at) {
      const u32 n = u32(m.Materials.size());
      w.U32(at, n);
      // Reserved whole before any string or constant is added, so the records stay next to each
      // other.
      const u32 defs = w.Alloc(48 * n);
      w.U32(at + 4, defs);
      for (u32 i = 0; i < n; ++i) {
        const Material& M = m.Materials[i];
        // Texture offsets fill bytes 12 to 43 of the 48-byte record and the constants offset sits
        // at 44, so a ninth texture would overwrite it.
        if (M.Textures.size() > 8) {
          *error = "material \"" + M.Name + "\" has more than 8 textures";
          return false;
        }
        const u32 d = defs + 48 * i;
        w.U32(d, w.Str(M.Name));
        w.U32(d + 4, w.Str(M.Shader));
        w.U16(d + 8, u32(M.Textures.size()));
        w.U16(d + 10, u32(M.Constants.size()));
        for (size_t t = 0; t < M.Textures.size(); ++t) w.U32(d + 12 + 4 * u32(t), w.Str(M.Textures[t]));
        if (!M.Constants.empty()) {
          const u32 c = w.Alloc(4 * M.Constants.size());
          for (size_t k = 0; k < M.Constants.size(); ++k) w.U32(c + 4 * u32(k), M.Constants[k]);
          w.U32(d + 44, c);
        }
      }
      return true;
    });
  if (!m.Texture.empty())
    add("Text", 0, u32(m.Texture.size()), [&](u32 at) {
      std::copy(m.Texture.begin(), m.Texture.end(), w.b.begin() + at);
      return true;
    });
  if (m.HasSkeleton)
    add("Skel", 1, 20, [&](u32 at) {
      // Skeleton reserves its own record elsewhere; the offsets in it count from the start of the
      // image and stay right after the copy.
      const u32 s = w.Skeleton(m.Skel);
      // The body is the skeleton record; move it into place.
      std::copy_n(w.b.begin() + s, 20, w.b.begin() + at);
      return true;
    });
  if (m.HasGeometry && !m.Geoms.empty())
    add("Geom", 2, 24, [&](u32 at) {
      const u32 ng = u32(m.Geoms.size());
      std::vector<u32> first(ng), count(ng);
      u32 nCh = 0;
      for (u32 i = 0; i < ng; ++i) {
        const Geometry& g = m.Geoms[i];
        if (g.UseChannelsOf >= 0) {
          if (u32(g.UseChannelsOf) >= i) {
            *error = "a geometry shares the channels of a later one";
            return false;
          }
          // Only earlier geometries may be shared, so their range is already known. With 4
          // channels in geometry 0, geometry 1 sharing it and 3 in geometry 2, the starts are 0,
          // 0, 4 and nCh ends at 7.
          first[i] = first[g.UseChannelsOf], count[i] = count[g.UseChannelsOf];
        } else {
          first[i] = nCh, count[i] = u32(g.Channels.size());
          nCh += count[i];
        }
        if (count[i] > 8) {
          *error = "a geometry has more than 8 channels";
          return false;
        }
        // Each bone of a skinned draw takes a matrix slot, and there are 10.
        std::set<u8> bones;
        // The same fallback to 0 as in DisplayList, so this count matches the slots that function
        // needs.
        for (u16 c : g.Corners) bones.insert(c < g.Matrices.size() ? g.Matrices[c] : 0);
        if (!g.Matrices.empty() && bones.size() > 10) {
          *error = "a skinned geometry uses more than 10 bones";
          return false;
        }
      }
      const u32 geoms = w.Alloc(24 * ng), chans = w.Alloc(12 * std::max<u32>(nCh, 1));
      w.U32(at, geoms);
      w.U32(at + 4, ng);
      // One spare record is reserved even with no channels, but the offset is then zero.
      w.U32(at + 8, nCh ? chans : 0);
      w.U32(at + 12, nCh);
      u32 ch = 0;
      for (u32 i = 0; i < ng; ++i) {
        const Geometry& g = m.Geoms[i];
        const Geometry& src = g.UseChannelsOf >= 0 ? m.Geoms[g.UseChannelsOf] : g;
        u8 lastAttr = 0;
        for (const Channel& c : src.Channels) {
          u32 elem = 0;
          if (!ElemSize(c, &elem, error)) return false;
          // The hardware reads a vertex's indices in attribute order and the display list writes
          // them in channel order. Equal attributes fail as well, and the start at 0 lets a first
          // channel of any accepted attribute through.
          if (c.Attr <= lastAttr) {
            *error = "a geometry's channels must follow the attribute order";
            return false;
          }
          lastAttr = c.Attr;
        }
        // A sharing geometry adds no records; ch runs on across geometries and keeps step with
        // first[i].
        for (u32 k = 0; g.UseChannelsOf < 0 && k < g.Channels.size(); ++k, ++ch) {
          const Channel& c = g.Channels[k];
          u32 elem = 0;
          ElemSize(c, &elem, error);
          const std::vector<u8> data = ChannelData(c);
          const u32 d = w.Alloc(data.size(), 32);
          std::copy(data.begin(), data.end(), w.b.begin() + d);
          const u32 r = chans + 12 * ch;
          w.U32(r, data.empty() ? 0 : d);
          w.U16(r + 4, u32(c.Values.size() / CompCount(c)));
          w.U8(r + 6, c.Attr);
          w.U8(r + 7, elem);
          w.U8(r + 8, c.Cnt);
          w.U8(r + 9, c.Type);
          w.U8(r + 10, c.Frac);
          // Flags go in the high four bits and the index format in the low four, so Flags of 1
          // gives 0x13.
          w.U8(r + 11, u32(c.Flags) << 4 | GX_INDEX16);
        }
        Geometry drawn = g;
        // DisplayList writes one index for each entry in Channels, so a geometry that shares must
        // be given the shared count; the contents are not read.
        drawn.Channels.resize(count[i]);
        const std::vector<u8> dl = DisplayList(drawn);
        // The block count has 16 bits, so the longest list is 65535 * 32 = 2097120 bytes.
        if (dl.size() / 32 > 0xFFFF) {
          *error = "a display list is too long";
          return false;
        }
        const u32 d = w.Alloc(dl.size(), 32);
        std::copy(dl.begin(), dl.end(), w.b.begin() + d);
        const u32 r = geoms + 24 * i;
        w.U32(r, d);
        w.U16(r + 4, u32(dl.size() / 32));
        w.U16(r + 6, u16(g.Material));
        w.U16(r + 8, u16(g.Extent));
        w.U16(r + 10, u32(g.Corners.size() / 3));
        w.U16(r + 12, src.Channels.empty() ? 0 : u32(src.Channels[0].Values.size() / CompCount(src.Channels[0])));
        w.U16(r + 14, first[i]);
        w.U8(r + 16, count[i]);
        // Bit 0 marks a skinned geometry, whose list has a matrix byte before each corner's
        // indices.
        w.U8(r + 17, g.Flags | (g.Matrices.empty() ? 0 : 1));
        w.U8(r + 20, g.Targets);
        w.U16(r + 22, g.MatrixChannel);
      }
      if (!m.Patches.empty()) {
        // The patch table is optional; without it the offset at 20 stays zero.
        const u32 p = w.Alloc(4 + 12 * m.Patches.size());
        w.U32(p, u32(m.Patches.size()));
        for (size_t i = 0; i < m.Patches.size(); ++i) {
          const u32 r = p + 4 + 12 * u32(i);
          w.U8(r, m.Patches[i].AnimSet);
          w.U8(r + 1, m.Patches[i].CrowdType);
          w.U16(r + 2, m.Patches[i].Channel);
          for (u32 k = 0; k < 4; ++k) w.U16(r + 4 + 2 * k, m.Patches[i].UV[k]);
        }
        w.U32(at + 20, p);
      }
      return true;
    });
  if (!m.Extents.empty())
    add("Extn", 0, 8, [&](u32 at) {
      const u32 e = w.Alloc(32 * m.Extents.size());
      for (size_t i = 0; i < m.Extents.size(); ++i) w.BoxAt(e + 32 * u32(i), m.Extents[i]);
      w.U32(at, u32(m.Extents.size()));
      w.U32(at + 4, e);
      return true;
    });
  if (!m.Swaps.empty())
    add("Swap", 0, 16, [&](u32 at) {
      // States and geometry references are flat arrays shared by the nodes, so totals come first.
      // If node 0 has states of 3 and 1 geometries, node 1 starts at state 2 and its first state
      // at reference 4.
      u32 nStates = 0, nRefs = 0;
      for (const SwapNode& n : m.Swaps) {
        nStates += u32(n.States.size());
        for (const SwapState& s : n.States) nRefs += u32(s.Geoms.size());
      }
      const u32 nodes = w.Alloc(20 * m.Swaps.size()), states = w.Alloc(20 * std::max<u32>(nStates, 1));
      const u32 refs = w.Alloc(2 * std::max<u32>(nRefs, 1), 2);
      u32 si = 0, ri = 0;
      for (size_t i = 0; i < m.Swaps.size(); ++i) {
        const SwapNode& n = m.Swaps[i];
        const u32 r = nodes + 20 * u32(i);
        w.Chars(r, n.Name, 15);
        // Written before the inner loop moves si on.
        w.U16(r + 16, si);
        w.U8(r + 18, u32(n.States.size()));
        for (const SwapState& s : n.States) {
          const u32 q = states + 20 * si++;
          w.Chars(q, s.Name, 11);
          w.U16(q + 16, ri);
          w.U16(q + 18, u32(s.Geoms.size()));
          for (u16 g : s.Geoms) w.U16(refs + 2 * ri++, g);
        }
      }
      w.U32(at, u32(m.Swaps.size()));
      w.U32(at + 4, nodes);
      w.U32(at + 8, states);
      w.U32(at + 12, refs);
      return true;
    });
  if (!m.Clusters.empty())
    add("Clst", 0, 8, [&](u32 at) {
      const u32 c = w.Alloc(4 * m.Clusters.size());
      for (size_t i = 0; i < m.Clusters.size(); ++i) {
        w.U8(c + 4 * u32(i), m.Clusters[i].Node);
        w.U8(c + 4 * u32(i) + 1, m.Clusters[i].RotNode);
        w.U16(c + 4 * u32(i) + 2, m.Clusters[i].Weight);
      }
      w.U32(at, c);
      w.U32(at + 4, u32(m.Clusters.size()));
      return true;
    });
  if (!m.TexXforms.empty())
    add("Txfm", 1, u32(4 + 24 * m.TexXforms.size()), [&](u32 at) {
      // Records sit in the body itself, which was sized for them; the names follow behind.
      w.U32(at, u32(m.TexXforms.size()));
      for (size_t i = 0; i < m.TexXforms.size(); ++i) {
        const TexXform& t = m.TexXforms[i];
        const u32 r = at + 4 + 24 * u32(i);
        const u32 name = w.Str(t.Name);
        w.U32(r, name);
        w.Vec(r + 4, t.Offset, 2);
        w.Vec(r + 12, t.Scale, 2);
        w.U16(r + 20, u16(t.MipBias));
        w.U8(r + 22, t.MaxAniso);
      }
      return true;
    });
  if (m.HasInstances)
    add("Inst", 1, 20, [&](u32 at) {
      const Instances& I = m.Inst;
      const u32 nodes = w.Alloc(4 * std::max<size_t>(I.Nodes.size(), 1));
      for (size_t i = 0; i < I.Nodes.size(); ++i) {
        w.U16(nodes + 4 * u32(i), I.Nodes[i][0]);
        w.U16(nodes + 4 * u32(i) + 2, I.Nodes[i][1]);
      }
      const u32 defs = w.Alloc(16 * std::max<size_t>(I.Defs.size(), 1));
      for (size_t i = 0; i < I.Defs.size(); ++i) {
        // The first 8 bytes of each 16-byte record stay zero.
        w.U32(defs + 16 * u32(i) + 8, u32(I.Defs[i].MatrixRef));
        w.U32(defs + 16 * u32(i) + 12, u32(I.Defs[i].RefGeom));
      }
      const u32 ids = w.Alloc(8);
      const u32 refs = w.Alloc(2 * std::max<size_t>(I.Ids.size(), 1), 2);
      for (size_t i = 0; i < I.Ids.size(); ++i) w.U16(refs + 2 * u32(i), u16(I.Ids[i]));
      w.U32(ids, u32(I.Ids.size()));
      w.U32(ids + 4, refs);
      // Here the chunk stores the skeleton record's offset, where Skel carries the record itself.
      const u32 skel = w.Skeleton(I.Placements);
      w.U32(at, u32(I.Nodes.size()));
      w.U32(at + 4, nodes);
      w.U32(at + 8, defs);
      w.U32(at + 12, ids);
      w.U32(at + 16, skel);
      return true;
    });
  if (!m.Lods.empty() || !m.Regions.empty())
    add("Rint", 1, u32(12 + 4 * m.Regions.size()), [&](u32 at) {
      const u32 lods = w.Alloc(64 * std::max<size_t>(m.Lods.size(), 1));
      for (size_t i = 0; i < m.Lods.size(); ++i) {
        const u32 r = lods + 64 * u32(i);
        w.BoxAt(r, m.Lods[i].Bounds);
        // Four counts at 32 to 47 are followed by four offsets at 48 to 63; an empty list leaves
        // its offset at zero.
        for (u32 k = 0; k < 4; ++k) {
          const auto& refs = m.Lods[i].Refs[k];
          w.U32(r + 32 + 4 * k, u32(refs.size()));
          if (refs.empty()) continue;
          const u32 q = w.Alloc(4 * refs.size(), 2);
          for (size_t j = 0; j < refs.size(); ++j) {
            w.U16(q + 4 * u32(j), u16(refs[j].Def));
            w.U16(q + 4 * u32(j) + 2, u16(refs[j].Instance));
          }
          w.U32(r + 48 + 4 * k, q);
        }
      }
      w.U32(at, u32(m.Lods.size()));
      w.U32(at + 4, m.Lods.empty() ? 0 : lods);
      w.U32(at + 8, u32(m.Regions.size()));
      for (size_t i = 0; i < m.Regions.size(); ++i) {
        const Region& R = m.Regions[i];
        // Regions vary in length, so each is reserved separately and reached through the offset
        // list in the body.
        const u32 r = w.Alloc(36 + 4 * R.Junctions.size());
        w.BoxAt(r, R.Bounds);
        w.U32(r + 32, u32(R.Junctions.size()));
        for (size_t j = 0; j < R.Junctions.size(); ++j) {
          w.U16(r + 36 + 4 * u32(j), u16(R.Junctions[j][0]));
          w.U16(r + 38 + 4 * u32(j), u16(R.Junctions[j][1]));
        }
        w.U32(at + 12 + 4 * u32(i), r);
      }
      return true;
    });
  if (!m.Fades.empty())
    add("Fade", 0, u32(4 * m.Fades.size()), [&](u32 at) {
      for (size_t i = 0; i < m.Fades.size(); ++i) {
        w.U16(at + 4 * u32(i), m.Fades[i][0]);
        w.U16(at + 4 * u32(i) + 2, m.Fades[i][1]);
      }
      return true;
    });
  if (m.HasDebugInfo)
    add("DInf", 1, 16, [&](u32 at) {
      // Offsets here count from the body.
      if (!m.DebugGeoms.empty()) {
        const u32 g = w.Alloc(36 * m.DebugGeoms.size());
        for (size_t i = 0; i < m.DebugGeoms.size(); ++i) {
          w.Chars(g + 36 * u32(i), m.DebugGeoms[i].first, 31);
          w.U32(g + 36 * u32(i) + 32, m.DebugGeoms[i].second);
        }
        w.U32(at, g - at);
        w.U32(at + 4, u32(m.DebugGeoms.size()));
      }
      if (!m.DebugFadeGroups.empty()) {
        const u32 f = w.Alloc(32 * m.DebugFadeGroups.size());
        for (size_t i = 0; i < m.DebugFadeGroups.size(); ++i) w.Chars(f + 32 * u32(i), m.DebugFadeGroups[i], 31);
        // With one 36-byte geometry entry after the 16-byte body, the first offset is 16 and this
        // one 52.
        w.U32(at + 8, f - at);
        w.U32(at + 12, u32(m.DebugFadeGroups.size()));
      }
      return true;
    });
  if (!m.MorphAnims.empty())
    add("MAnm", 1, u32(4 + 4 * m.MorphAnims.size()), [&](u32 at) {
      w.U32(at, u32(m.MorphAnims.size()));
      for (size_t a = 0; a < m.MorphAnims.size(); ++a) {
        const auto& frames = m.MorphAnims[a];
        // Counts and offsets nest: the body leads to animations, an animation to its frames, and a
        // frame holds its pairs of 16-bit values in place.
        const u32 an = w.Alloc(4 + 4 * frames.size());
        w.U32(an, u32(frames.size()));
        for (size_t f = 0; f < frames.size(); ++f) {
          const u32 fr = w.Alloc(4 + 4 * frames[f].size());
          w.U32(fr, u32(frames[f].size()));
          for (size_t t = 0; t < frames[f].size(); ++t) {
            w.U16(fr + 4 + 4 * u32(t), frames[f][t][0]);
            w.U16(fr + 6 + 4 * u32(t), frames[f][t][1]);
          }
          w.U32(an + 4 + 4 * u32(f), fr);
        }
        w.U32(at + 4 + 4 * u32(a), an);
      }
      return true;
    });
  if (!m.Locators.empty())
    add("Loca", 0, u32(m.Locators.size()), [&](u32 at) {
      std::copy(m.Locators.begin(), m.Locators.end(), w.b.begin() + at);
      return true;
    });
  for (const Chunk& c : m.Extra) {
    if (c.Id.size() != 4) {
      *error = "chunk ids have four characters";
      return false;
    }
    // Holds a reference to the element in m.Extra and a pointer to its id text, so both rely on m
    // staying unchanged until the fills have run.
    add(c.Id.c_str(), c.Version, u32(c.Body.size()), [&c, &w](u32 at) {
      std::copy(c.Body.begin(), c.Body.end(), w.b.begin() + at);
      return true;
    });
  }
  if (chunks.size() > 0xFFFF) {
    *error = "too many chunks";
    return false;
  }
  // Must be the first reservation, since header and table are written at fixed places from offset
  // 0. Three chunks take 64 bytes.
  w.Alloc(16 + 16 * chunks.size());
  w.U32(0, m.FileId);
  w.U16(8, u32(chunks.size()));
  w.U16(10, 16);
  w.U8(12, 1);
  w.U8(13, 1);
  w.U8(14, 6);
  for (size_t i = 0; i < chunks.size(); ++i) {
    const u32 size = chunks[i].Size(0);
    // A chunk of size zero gets no body and an offset of 0; its fill still runs.
    const u32 body = size ? w.Alloc(size, 32) : 0;
    // A failed fill leaves *out untouched, as the image moves there only at the end.
    if (!chunks[i].Fill(body)) return false;
    const u32 h = 16 + 16 * u32(i);
    w.U32(h, plat::be32(chunks[i].Id));
    w.U32(h + 4, body);
    // Counts the body alone, not the data the fill appended after it.
    w.U32(h + 8, size);
    w.U8(h + 12, chunks[i].Version);
  }
  w.b.resize((w.b.size() + 31) / 32 * 32, 0);
  // The total is known only after the last fill and the final padding.
  w.U32(4, u32(w.b.size()));
  *out = std::move(w.b);
  return true;
}

// ---- [SECTION] samples ---------------------------------------------------------------------------
Model SampleModel(u32 bytes) {
  Model m;
  m.Info = "sample";
  m.Materials.push_back({"body", "stock/OnePass", {"car/paint"}, {0xFFFFFFFFu}});
  // One grid geometry costs about 72 bytes per vertex with its list.
  const u32 side = 16, verts = side * side;
  // A vertex stores 6 + 12 + 4 + 8 = 30 bytes, and 450 triangles with four 2-byte indices a corner
  // add 10800 bytes, about 42 for each of 256 vertices. For 100000 bytes the division by 18432
  // gives 5 grids; small requests still get one.
  const u32 grids = std::max<u32>(1, bytes / (verts * 72));
  for (u32 gi = 0; gi < grids; ++gi) {
    Geometry g;
    Channel pos{GX_VA_POS, 1, GX_S16, 6, {}, 0}, nrm{GX_VA_NRM, 0, GX_F32, 0, {}, 0};
    Channel clr{GX_VA_CLR0, 1, GX_RGBA8, 0, {}, 0}, tex{GX_VA_TEX0, 1, GX_F32, 0, {}, 0};
    for (u32 y = 0; y < side; ++y)
      for (u32 x = 0; x < side; ++x) {
        pos.Values.insert(pos.Values.end(), {f32(x), f32(y), f32(gi)});
        nrm.Values.insert(nrm.Values.end(), {0, 0, 1});
        clr.Values.insert(clr.Values.end(), {f32(x * 16), f32(y * 16), 128, 255});
        tex.Values.insert(tex.Values.end(), {f32(x) / side, f32(y) / side});
      }
    g.Channels = {pos, nrm, clr, tex};
    for (u32 y = 0; y + 1 < side; ++y)
      for (u32 x = 0; x + 1 < side; ++x) {
        // The first quad is 0, 1, 16, 17, giving triangles 0-1-16 and 1-17-16.
        const u16 a = u16(y * side + x), b = u16(a + 1), c = u16(a + side), d = u16(c + 1);
        g.Corners.insert(g.Corners.end(), {a, b, c, b, d, c});
      }
    g.Material = 0;
    g.Extent = 0;
    m.Geoms.push_back(std::move(g));
  }
  m.Extents.push_back({{0, 0, 0, 1}, {f32(side), f32(side), f32(grids), 1}});
  return m;
}

}  // namespace tmodel
