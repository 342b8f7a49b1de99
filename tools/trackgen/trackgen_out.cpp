// Track generator outputs: the sample tracks, their database rows, the disc
// files, the self-check and the listing of a blob.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "game/world/line.h"
#include "game/world/ptrack.h"
#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "trackgen/trackgen.h"
#include "tmodel/tmodel.h"
#include "trackgen/trackgen_render.h"

namespace trackgen {

std::vector<Params> SampleTracks() {
  Params shortOval;
  shortOval.name = "Oval Park";
  shortOval.lengthMiles = 0.6;
  // A round flat oval (straights of some 330 ft) on a soft short-track
  // tyre: its physics tweak rows give the cars the same grip (1.8 against
  // the paved friction's 1.1), and the cars pull out of the turns at 0.8 g.
  shortOval.turnRadius = 400;
  shortOval.grip = 1.8;
  shortOval.accelG = 0.8;
  shortOval.bankTurnDeg = 0;
  shortOval.bankStraightDeg = 0;
  shortOval.width = 40;
  shortOval.lanes = 2;
  shortOval.pitWall = false;
  // Room to turn into and out of a stall between two parked cars (16.2 ft
  // long), and the pit road still within half the lap.
  shortOval.stallPitch = 22;
  shortOval.topMph = 150;
  shortOval.heliSide = 120;
  shortOval.heliHeight = 80;
  shortOval.trackId = shortOval.physId = shortOval.physEntry = shortOval.speedsEntry = 0;
  shortOval.night = true;
  shortOval.startTime = 71100;  // 19:45 to 22:30
  shortOval.endTime = 81000;
  shortOval.sunAzimuth = 250.0;
  shortOval.shortName = "Oval";
  shortOval.fullName = "Oval Park Speedway";
  shortOval.city = "Brackwater";
  shortOval.state = "QR";
  shortOval.bankingText = "12 degrees";
  shortOval.recordSec = 15.482;
  shortOval.recordHolder = 5;

  Params superspeedway;
  superspeedway.name = "Capital Superspeedway";
  superspeedway.shimmer = true;
  superspeedway.lengthMiles = 2.5;
  superspeedway.bankTurnDeg = 31;
  superspeedway.bankStraightDeg = 4;
  superspeedway.width = 60;
  superspeedway.lanes = 3;
  superspeedway.pitWall = true;
  superspeedway.topMph = 185;  // flat out in a pack
  superspeedway.heliSide = 220;
  superspeedway.heliHeight = 140;
  superspeedway.trackId = superspeedway.physId = superspeedway.physEntry = superspeedway.speedsEntry = 1;
  superspeedway.startTime = 46800;  // 13:00 to 16:30
  superspeedway.endTime = 59400;
  superspeedway.sunAzimuth = 20.0;
  superspeedway.shortName = "Capital";
  superspeedway.fullName = "Capital Superspeedway";
  superspeedway.city = "Saltmere";
  superspeedway.state = "JQ";
  superspeedway.bankingText = "31 degrees";
  superspeedway.recordSec = 47.913;
  superspeedway.recordHolder = 6;

  Params road;
  road.name = "Mountain Road";
  road.shape = Shape::FigureEight;
  road.lengthMiles = 2.0;
  road.bankTurnDeg = 0;
  road.bankStraightDeg = 0;
  road.width = 45;
  road.lanes = 3;
  road.clockwise = true;
  road.pitWall = false;
  road.topMph = 170;
  road.trackId = road.physId = road.physEntry = road.speedsEntry = 2;
  road.startTime = 65520;  // 18:12 to 19:30: a short race passes into dusk
  road.endTime = 70200;
  road.sunAzimuth = 300.0;
  road.shortName = "Mountain";
  road.fullName = "Mountain Road Course";
  road.city = "Dunholt";
  road.state = "FV";
  road.bankingText = "4 degrees";
  road.recordSec = 71.338;
  shortOval.introSeq = 0;
  superspeedway.introSeq = 1;
  road.introSeq = 2;
  return {shortOval, superspeedway, road};
}

namespace {
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}
}  // namespace

std::string DbSource(const std::vector<Track>& tracks) {
  std::string s;
  s += "# ---- Tracks: written by trackgen --db from the sample tracks; regenerate, do not edit.\n";
  s += "table KCRT 16             # tracks: ids, physics entry, name, layout\n";
  const char* kcrt[][2] = {{"DIRT", "uint 8"},   {"DHPT", "uint 8"},  {"DIPT", "int 32"},  {"EMAN", "string 256"},
                           {"NELT", "float 32"}, {"KLCT", "uint 8"},  {"LPRT", "uint 8"},  {"TINT", "uint 8"},
                           {"PIOR", "uint 8"},   {"PITR", "uint 8"},  {"WORP", "uint 8"},  {"WTRP", "uint 8"},
                           {"PYTT", "int 32"},   {"MFTT", "float 32"}, {"1PNT", "int 32"}, {"PUFT", "int 32"},
                           {"FODQ", "float 32"}, {"OSQT", "float 32"}, {"1TPE", "int 32"}, {"2TPE", "int 32"},
                           {"GFCT", "uint 8"},   {"SSRF", "uint 8"},  {"CBRF", "uint 8"},  {"CIIA", "float 32"},
                           {"COIA", "float 32"}, {"LDIA", "float 32"}, {"DAPA", "float 32"}, {"CRPT", "int 32"},
                           {"XOCH", "float 32"}, {"ZOCH", "float 32"}, {"XDIR", "uint 32"}, {"RCPS", "uint 8"},
                           {"GCPS", "uint 8"},   {"BCPS", "uint 8"},  {"LCSS", "float 32"}, {"WPPS", "float 32"},
                           {"NLBS", "float 32"}, {"HCRS", "float 32"}, {"THSS", "float 32"}, {"GLFS", "uint 8"},
                           {"CSFS", "float 32"}, {"XDSS", "uint 32"}, {"AYKS", "int 8"},    {"BYKS", "int 8"},
                           {"EBKS", "uint 16"},  {"EDMF", "uint 32"}, {"TSGF", "float 32"}, {"DNGF", "float 32"},
                           {"RGOF", "uint 8"},   {"GGOF", "uint 8"},  {"BGOF", "uint 8"},  {"NEGF", "uint 8"},
                           {"BTTS", "uint 16"},  {"OBNB", "uint 16"},  {"LEST", "uint 8"},
                           {"TSNE", "uint 32"},  {"PSNE", "uint 32"}, {"DANE", "float 32"}, {"MIHS", "uint 8"},
                           {"MNST", "string 256"}, {"YFIT", "uint 8"}, {"ZSRF", "uint 8"},
                           {"ROST", "uint 8"},   {"MNRT", "string 256"}, {"YTIC", "string 160"}, {"TATS", "string 32"},
                           {"KNBT", "string 256"}, {"TRQT", "float 32"}, {"DIRD", "int 32"}, {"PSMC", "uint 8"},
                           {"MTDI", "uint 16"}};
  for (auto& c : kcrt) s += Fmt("col %s %s\n", c[0], c[1]);
  for (const Track& t : tracks) {
    const Params& p = t.params;
    const bool road = p.shape == Shape::FigureEight;
    // Render columns: render and shadow entries (the track id), specular
    // colour, scale and power, shadow band, reach, height, fixed-sun flag
    // and indirect scale.
    // Sky and fog columns: sky types a and b (-1 none: the day stage's
    // range), base entry, fog mode, start, end, colour and enabled flag. The
    // sky is chosen once at the start: the road course, whose window runs
    // into dusk, takes the two dusk types, and a lit track, whose race
    // starts in the last minutes of dusk, two night types. A lit track has
    // night haze, a superspeedway day haze, a road course none.
    // Then the simple objects' bases: tower top B and banners O.
    // Then selectable (the unlock refresh writes it from the race cards);
    // then the time-of-day window and the sun's azimuth; whether demo
    // races shimmer with heat; the track select's texts, its order (the
    // track id) and the record; last, the track map's id in tmapdat.dat.
    const bool speedway = p.shape != Shape::FigureEight && !p.night;
    const char* sky = p.night ? "13 14" : road ? "11 12" : "3 5";
    const char* fog = p.night ? "5 600.0 5000.0 12 14 28 1" : speedway ? "5 1500.0 12000.0 200 212 228 1" : "5 0.0 0.0 0 0 0 0";
    s += Fmt("row %u %u %u \"%s\" %.9g %d 0 %d 1 0 %d 0 %d 1.0 44 0 0.0 0.0 0 0 %d 0 0 3.0 3.0 2.0 6.25 %d %.1f %.1f "
             "%u 200 190 170 1.0 20.0 40.0 25.0 2.0 0 0.5 %u %s 0 %s 0 0 1 %u %u %.1f %d \"%s\" 0 0 %u \"%s\" \"%s\" "
             "\"%s\" \"%s\" %.3f %d 0 %u\n",
             p.trackId, p.physId, p.physEntry, p.name.c_str(), double(float(t.refLengthFt / 5280.0)),
             p.clockwise ? 1 : 0, p.night ? 1 : 0, p.pitWall ? 1 : 0, road ? 2 : 1, road ? 3 : 0, p.introSeq, p.heliSide,
             p.heliHeight, p.trackId, p.trackId, sky, fog, p.startTime, p.endTime, p.sunAzimuth, p.shimmer ? 1 : 0,
             (p.shortName.empty() ? p.name : p.shortName).c_str(), p.trackId,
             (p.fullName.empty() ? p.name : p.fullName).c_str(), p.city.c_str(), p.state.c_str(), p.bankingText.c_str(),
             p.recordSec, p.recordHolder, MapId(p));
  }
  s += "index XTRD unique DIRT\n";
  s += "table GSQD 32             # expected lap time by physical track and series\n";
  // Qualifying reference: base time, spread, and per difficulty (0, 1, 2) a
  // pole offset and a spread multiplier, for each of the five series.
  s += "col DHPT uint 8\ncol SRES int 8\ncol MITP float 32\ncol DRPS float 32\n";
  s += "col LOPR float 32\ncol LOPV float 32\ncol LOPL float 32\ncol LUMR float 32\ncol LUMV float 32\ncol LUML float 32\n";
  for (const Track& t : tracks)
    for (int series = 0; series < 5; ++series)
      s += Fmt("row %u %d %.6g %.6g 1.0 0.5 0.0 1.5 1.2 1.0\n", t.params.physId, series, double(float(t.lapTimeSec)),
               double(float(t.lapTimeSec) * 0.04f));
  s += "table KRTP 16             # slice visibility depths by physical track\n";
  s += "col DHPT uint 8\ncol GDZV float 32\ncol ADZV float 32\ncol BDZV float 32\n";
  for (const Track& t : tracks) s += Fmt("row %u 2000.0 800.0 20.0\n", t.params.physId);
  s += "table DUAT 16             # track speech\n";
  s += "col DIRT uint 8\ncol DIST int 16\ncol MUST uint 8\n";
  for (const Track& t : tracks) s += Fmt("row %u %u 0\n", t.params.trackId, t.params.trackId);
  s += "table RPSR 16             # pace-lap time window by physical track\n";
  s += "col DHPT uint 8\ncol CNMR float 32\ncol CXMR float 32\n";
  for (const Track& t : tracks) {
    const double pace = t.refLengthFt / (t.params.paceMph * 1.4666667);
    s += Fmt("row %u %.6g %.6g\n", t.params.physId, double(float(pace * 0.95)), double(float(pace * 1.05)));
  }
  return s;
}

bool WriteDiscFiles(const std::string& dir, const std::vector<Track>& tracks, std::string* error) {
  u32 maxId = 0;
  for (const Track& t : tracks) maxId = std::max(maxId, t.params.trackId);
  std::vector<resfile::Entry> phys(tracks.size()), speeds(tracks.size()), cams(maxId + 1);
  for (const Track& t : tracks) {
    if (t.params.physEntry >= tracks.size() || t.params.speedsEntry >= tracks.size()) {
      if (error) *error = "track entries must number the tracks 0 .. n - 1";
      return false;
    }
    phys[t.params.physEntry] = {"phys_" + std::to_string(t.params.physId), t.phys, 0};
    speeds[t.params.speedsEntry] = {"spds_" + std::to_string(t.params.trackId), t.speeds, 0};
  }
  // Camera sets: the tracks' own, a filler entry of count 0 (little-endian)
  // for any other id.
  for (u32 i = 0; i <= maxId; ++i) cams[i] = {"cams_" + std::to_string(i), std::vector<u8>(4, 0), 0};
  for (const Track& t : tracks)
    if (!t.cameras.empty()) cams[t.params.trackId].Data = t.cameras;
  // Render models by track id; the shadow file holds each track's quad
  // textures at its id and the empty library at 52.
  std::vector<resfile::Entry> rend(maxId + 1), shad(std::max<u32>(maxId + 1, kShadowEmptyEntry + 1));
  for (u32 i = 0; i < rend.size(); ++i) rend[i] = {"rend_" + std::to_string(i), std::vector<u8>(4, 0), 0};
  for (u32 i = 0; i < shad.size(); ++i) shad[i] = {"shad_" + std::to_string(i), std::vector<u8>(4, 0), 0};
  for (const Track& t : tracks) {
    if (!t.render.empty()) rend[t.params.trackId].Data = t.render;
    if (!t.shadow.empty()) shad[t.params.trackId].Data = t.shadow;
  }
  if (!BuildEmptyShadowEntry(&shad[kShadowEmptyEntry].Data, error)) return false;
  std::vector<u8> maps;
  if (!BuildTrackMapFile(tracks, &maps, error)) return false;
  if (!resfile::WriteFile(dir + "/tmapdat.dat", maps)) {
    if (error) *error = "cannot write tmapdat.dat";
    return false;
  }
  const struct {
    const char* name;
    const std::vector<resfile::Entry>* entries;
  } files[] = {{"tk_phys.dat", &phys}, {"ai_spds.dat", &speeds}, {"cameras.dat", &cams}, {"tk_rend.dat", &rend},
               {"tk_shad.dat", &shad}};
  for (const auto& f : files) {
    std::vector<u8> img;
    if (!resfile::Build(*f.entries, resfile::Options{}, img, error)) return false;
    if (!resfile::WriteFile(dir + "/" + f.name, img)) {
      if (error) *error = std::string("cannot write ") + f.name;
      return false;
    }
  }
  return true;
}

bool SelfCheck(const Track& t, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = t.params.name + ": " + why;
    PtkFreeModel();
    return false;
  };
  std::string why;
  if (PtkLoadFromMemory(t.phys.data(), u32(t.phys.size()), &why) != 0) return fail("the loader refused the entry: " + why);
  const ptrack_t& m = *PTrack_pHdr;
  if (PtkSerialiseBlob(m) != t.phys) return fail("the loaded model does not write back to the same bytes");
  // Start positions sit on the triangle they name.
  for (u32 k = 0; k < PTK_NUM_INITPOS_TYPES; ++k)
    for (const PtkStartPos_t& sp : m.startPos[k]) {
      const PtkSlice_t* s = PtkLocSlice(&sp.loc);
      const PtkTri_t* tri = PtkSliceTri(s, sp.loc.kind, sp.loc.index);
      if (!tri) return fail(Fmt("start table %u names no triangle", k));
      if (std::fabs(PTKCalcGroundZ(tri, sp.pos.vx, sp.pos.vy) - sp.pos.vz) > 0.05f)
        return fail(Fmt("start table %u: position off its triangle's plane", k));
    }
  // Closed lines have equal end fractions, open ones do not.
  for (u32 i = 0; i < m.lines.size(); ++i) {
    const PtkLine_t& l = m.lines[i];
    const f32 a = m.lapFrac[l.firstSeg + l.ordinal], b = m.lapFrac[l.firstSeg + l.ordinal + l.numSegs];
    // The racing lines (types 0-2) and the flight lines (13, 15, 16) are loops.
    u32 type = 0;
    while (type + 1 < PTK_NUM_LINE_TYPES && i >= m.firstLine[type] + m.numLines[type]) ++type;
    const bool closed = type < 3 || type == 13 || type == 15 || type == 16;
    if ((a == b) != closed) return fail(Fmt("line %u: ends do not match its kind", i));
    if (l.numSegs > 255) return fail(Fmt("line %u: more than 255 segments", i));
    for (u32 k = 0; k < PTK_NUM_RANGE_LISTS; ++k)
      for (u32 j = 0; j < l.numRanges[k]; ++j)
        if (!(m.ranges[l.firstRange[k] + j].end < l.numSegs)) return fail(Fmt("line %u: a range ends past the line", i));
  }
  // The engine's own queries: every start position locates to the triangle
  // it names, and the reference line stays on the ground with a lap fraction
  // that rises and wraps once per lap.
  for (u32 k = 0; k < PTK_NUM_INITPOS_TYPES; ++k)
    for (const PtkStartPos_t& sp : m.startPos[k]) {
      PTrackLoc_t loc = sp.loc;
      const Vec4_t p = {sp.pos.vx, sp.pos.vy, sp.pos.vz + 1.0f, 1.0f};
      PtkPointLoc(&p, &loc);
      if (loc.slice != sp.loc.slice || loc.kind != sp.loc.kind || loc.index != sp.loc.index)
        return fail(Fmt("start table %u: the stored location is not where the point lies", k));
    }
  {
    LineLocId_t at = {{0, 0}, 0, 0.0f};
    PTrackLoc_t loc{};
    loc.kind = PTK_POLY_NONE;
    f32 prev = 0.0f;
    int wraps = 0;
    for (f32 d = 0.0f; d < PtkGetTrackLength(); d += 5.0f) {
      LineTravel(&at, 5.0f, &at, nullptr);
      Vec3_t p3;
      LineGetPos(&at, &p3);
      const Vec4_t p = {p3.vx, p3.vy, p3.vz + 1.0f, 1.0f};
      PtkPointLoc(&p, &loc);
      if (loc.kind == PTK_POLY_OFFTRACK) return fail(Fmt("the reference line leaves the ground %.0f ft in", double(d)));
      const f32 f = PtkGetLapPos(at.segment, at.t);
      if (f < prev) ++wraps;
      prev = f;
    }
    if (wraps > 1) return fail("the lap fraction falls along the reference line");
  }
  // Every list keeps its near-wall record within seven walls.
  for (const PtkAdj_t& a : m.adj)
    if (a.numWalls > 7 && a.numWalls != 255) return fail("a near-wall list is over seven");
  // Speeds: one table per line type, 31 samples per segment plus one.
  const std::vector<u8>& sp = t.speeds;
  if (sp.size() < 152) return fail("speeds entry too short");
  for (u32 type = 0; type < PTK_NUM_LINE_TYPES; ++type) {
    const u32 n = plat::be32(&sp[8 * type]), table = plat::be32(&sp[8 * type + 4]);
    if (n != m.numLines[type]) return fail(Fmt("speeds: type %u has %u lines, the model %u", type, n, m.numLines[type]));
    for (u32 i = 0; i < n; ++i) {
      const u32 samples = plat::be32(&sp[table + 8 * i + 4]);
      const PtkLine_t& l = m.lines[m.firstLine[type] + i];
      const u32 count = 31u * l.numSegs + 1;
      if (samples + count > sp.size()) return fail("speeds: samples past the entry");
      for (u32 k = 0; k < count; ++k)
        if (sp[samples + k] == 0) return fail(Fmt("speeds: type %u line %u has a zero speed", type, i));
    }
  }
  if (!t.render.empty() && !RenderSelfCheck(t, &why)) {
    PtkFreeModel();
    if (error) *error = why;
    return false;
  }
  PtkFreeModel();
  return true;
}

std::string Describe(const std::vector<u8>& blob, bool full) {
  ptrack_t m;
  std::string why;
  if (PtkParseBlob(blob.data(), u32(blob.size()), &m, &why) != 0) return "refused: " + why + "\n";
  if (PtkProcessModel(&m, &why) != 0) return "refused: " + why + "\n";
  std::string s = Fmt("entry of %zu bytes: %u slices, %zu/%zu/%zu triangles (kinds 0/1/2), %zu/%zu/%zu wall quads "
                      "(kinds 4/5/6), %u ground and %u wall vertices, %zu lines, %zu ranges, shadow chunk at %u\n",
                      blob.size(), m.numSlices, m.tris[0].size(), m.tris[1].size(), m.tris[2].size(), m.quads[0].size(),
                      m.quads[1].size(), m.quads[2].size(), m.numGroundVerts, m.numWallVerts, m.lines.size(),
                      m.ranges.size(), m.shadowOffset);
  for (u32 k = 0; k < m.shadow.curves.size(); ++k) {
    const PtkShadowCurve_t& c = m.shadow.curves[k];
    s += Fmt("shadow curve %u: %u segments, %.1f ft\n", k, c.numSegs,
             double(PtkShadowGetLengthFromStart(&m.shadow, k, f32(c.numSegs))));
  }
  s += "start tables:";
  for (u32 k = 0; k < PTK_NUM_INITPOS_TYPES; ++k) s += Fmt(" %u", m.numStartPos[k]);
  s += "\nlines by type:";
  for (u32 t = 0; t < PTK_NUM_LINE_TYPES; ++t) s += Fmt(" %u", m.numLines[t]);
  s += "\n";
  for (u32 t = 0; t < PTK_NUM_LINE_TYPES; ++t)
    for (u32 i = 0; i < m.numLines[t]; ++i) {
      if (!full && t >= 9 && t <= 10 && i > 0) continue;
      const PtkLine_t& l = m.lines[m.firstLine[t] + i];
      const u32 b = l.firstSeg + l.ordinal;
      s += Fmt("line (%u,%u): %u segments, %.1f ft, lap %.4f .. %.4f, ranges", t, i, l.numSegs,
               double(m.cumLen[l.firstSeg + l.numSegs - 1]), double(m.lapFrac[b]), double(m.lapFrac[b + l.numSegs]));
      for (u32 k = 0; k < PTK_NUM_RANGE_LISTS; ++k)
        if (l.numRanges[k]) s += Fmt(" [%u]=%u", k, l.numRanges[k]);
      s += "\n";
      if (full)
        for (u32 k = 0; k < PTK_NUM_RANGE_LISTS; ++k)
          for (u32 j = 0; j < l.numRanges[k]; ++j)
            s += Fmt("  range %u: to %.3f value %d\n", k, double(m.ranges[l.firstRange[k] + j].end),
                     m.ranges[l.firstRange[k] + j].value);
    }
  if (full) {
    for (u32 k = 0; k < m.numSlices; ++k) {
      const PtkSlice_t& sl = m.slices[k];
      s += Fmt("slice %u: box (%.1f, %.1f)-(%.1f, %.1f), triangles %u/%u/%u, quads %u/%u/%u\n", k, double(sl.minX),
               double(sl.minY), double(sl.maxX), double(sl.maxY), sl.numTris[0], sl.numTris[1], sl.numTris[2],
               sl.numQuads[0], sl.numQuads[1], sl.numQuads[2]);
    }
    for (u32 k = 0; k < PTK_NUM_INITPOS_TYPES; ++k)
      for (u32 i = 0; i < m.numStartPos[k]; ++i) {
        const PtkStartPos_t& p = m.startPos[k][i];
        s += Fmt("start %u.%u: (%.2f, %.2f, %.2f) slice %u kind %d index %u\n", k, i, double(p.pos.vx),
                 double(p.pos.vy), double(p.pos.vz), p.loc.slice - 1, p.loc.kind, p.loc.index);
      }
  }
  return s;
}

}  // namespace trackgen

namespace trackgen {

std::vector<u8> TinyBlob(bool withShadow, bool withLights) {
  // Two slices of two triangles each, a wall per slice, one closed line of
  // two segments with a range list, one start position.
  ptrack_t m{};
  m.numSlices = 2;
  m.slices.assign(2, PtkSlice_t{});
  const Vec2_t g[6] = {{-10, 0}, {0, 0}, {10, 0}, {-10, 10}, {0, 10}, {10, 10}};
  for (const Vec2_t& v : g) {
    m.groundVerts.push_back(v);
    m.vertPlanes.push_back({0, 0, 1, 0});
  }
  m.numGroundVerts = 6;
  const u16 tris[4][3] = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
  for (u32 s = 0; s < 2; ++s) {
    PtkSlice_t& sl = m.slices[s];
    sl.shadowCurve = sl.shadowQuad = -1;
    sl.number = u16(s);
    sl.startPlane[0] = s == 0 ? -1.0f : 1.0f;
    sl.endPlane[3] = 1.0f;
    sl.numTris[0] = 2;
    sl.firstTri[0] = 2 * s;
    sl.numQuads[1] = 1;
    sl.firstQuad[1] = s;
    sl.next = sl.prev = u16(1 - s);
    for (u32 k = 0; k < 2; ++k) {
      PtkTri_t t{};
      for (u32 i = 0; i < 3; ++i) t.v[i] = tris[2 * s + k][i];
      t.guide[0] = 1.0f;
      t.plane[2] = 1.0f;
      m.tris[0].push_back(t);
    }
    PtkQuad_t q{};
    for (u16 i = 0; i < 4; ++i) q.v[i] = u16(4 * s + i);
    q.plane[1] = -1.0f;
    q.plane[3] = 12.0f;
    q.surface = 8;
    q.headQuad = q.tailQuad = 0;
    q.headSlice = q.tailSlice = s16(1 - s);
    m.quads[1].push_back(q);
    const f32 x0 = s == 0 ? -10.0f : 0.0f;
    for (f32 z : {10.0f, -1.0f}) {
      m.wallVerts.push_back({x0, 12, z});
      m.wallVerts.push_back({x0 + 10, 12, z});
    }
  }
  m.numWallVerts = u16(m.wallVerts.size());
  PtkLine_t l{};
  l.numSegs = 2;
  l.numCVs = 5;
  l.numRanges[6] = 2;
  m.lines.push_back(l);
  m.numLines[0] = 1;
  m.segLen = {10, 10};
  m.cumLen = {10, 20};
  m.poly = {0, 0, 10, 0, 0, 10};
  m.lapFrac = {0, 0.5f, 0};
  for (auto& table : m.inOut) table.assign(15, s16(-60));
  for (f32 end : {0.5f, 1.5f}) {
    PtkRange_t r{};
    r.end = end;
    r.value = s32(end);
    m.ranges.push_back(r);
  }
  for (int i = 0; i < 5; ++i) m.cvs.push_back({f32(i) * 5 - 10, 5, 0});
  m.coeff.assign(8, Vec4_t{0, 0, 0, 0});
  PtkStartPos_t p{};
  p.pos = {-5, 3, 0};
  p.axisX = {1, 0, 0};
  p.axisY = {0, 1, 0};
  p.axisZ = {0, 0, 1};
  p.loc.slice = 1;
  m.startPos[2].push_back(p);
  m.numStartPos[2] = 1;
  if (withLights) {
    // Lamp glows and a crowd area for the glow and flash code.
    m.glows = {{0, 20, 40}, {5, 20, 40}, {-5, 20, 40}};
    PtkCrowdQuad_t q;
    q.corner[0] = {-10, 12, 2}, q.corner[1] = {10, 12, 2}, q.corner[2] = {-10, 30, 40}, q.corner[3] = {10, 30, 40};
    m.crowd.push_back(q);
    m.numCrowd = 1;
  }
  std::vector<u8> blob = PtkSerialiseBlob(m);
  if (withShadow) {
    // One curve of two segments: its record, coefficient blocks, cumulative
    // lengths and arc-length polynomials behind the chunk's words.
    const u32 at = u32(blob.size()), curve = at + 32, coeff = curve + 16, cum = coeff + 8 * 16, poly = cum + 2 * 4;
    blob.resize(poly + 6 * 4, 0);
    blob[at] = 1;
    plat::put_be32(&blob[at + 4], curve);
    plat::put_be32(&blob[at + 12], coeff);
    plat::put_be32(&blob[at + 16], cum);
    plat::put_be32(&blob[at + 20], poly);
    plat::put_be32(&blob[388], at);
    blob[curve + 9] = 2;
    blob[curve + 10] = 5;
    for (u32 i = 0; i < 2; ++i) {
      plat::put_bef32(&blob[cum + 4 * i], 10.0f * f32(i + 1));
      plat::put_bef32(&blob[poly + 12 * i + 8], 10.0f);
    }
  }
  return blob;
}

bool WriteSeeds(const std::string& dir) {
  const std::vector<u8> seeds[3] = {TinyBlob(false), TinyBlob(true), TinyBlob(false, true)};
  for (int i = 0; i < 3; ++i)
    if (!resfile::WriteFile(dir + "/seed_" + std::to_string(i), seeds[i])) return false;
  return true;
}

bool WriteRenderSeeds(const std::string& dir) {
  // The tiny entry with the full shadow chunk of the short oval's plan.
  ptrack_t m;
  const std::vector<u8> tiny = TinyBlob(false);
  if (PtkParseBlob(tiny.data(), u32(tiny.size()), &m) != 0) return false;
  const Params shortOval = SampleTracks()[0];
  AddShadowChunk(shortOval, &m);
  // The shadow target's input: a 16-byte head (entry length, the track's
  // shadow entry, band, reach + 20, height x 16, fixed sun, sun x and y x 64,
  // car, point x and y / 16, shear scale x 64, curve count), the entry, then
  // tk_shad.dat with the short oval's quad textures at 0 and the empty
  // library at 52.
  std::vector<resfile::Entry> shad(kShadowEmptyEntry + 1);
  for (u32 i = 0; i < shad.size(); ++i) shad[i] = {"shad_" + std::to_string(i), std::vector<u8>(4, 0), 0};
  std::string why;
  if (!BuildShadowEntry(shortOval, &shad[0].Data, &why) || !BuildEmptyShadowEntry(&shad[kShadowEmptyEntry].Data, &why))
    return false;
  std::vector<u8> shadFile;
  if (!resfile::Build(shad, resfile::Options{}, shadFile, &why)) return false;
  auto input = [&](const std::vector<u8>& phys, u8 fixedSun) {
    std::vector<u8> out(16 + phys.size() + shadFile.size(), 0);
    plat::put_be32(out.data(), u32(phys.size()));
    const u8 head[12] = {0, 50, 45, 32, fixedSun, 0, u8(s8(-64)), 3, 10, 4, 32, 2};
    std::copy(head, head + 12, out.begin() + 4);
    std::copy(phys.begin(), phys.end(), out.begin() + 16);
    std::copy(shadFile.begin(), shadFile.end(), out.begin() + 16 + std::ptrdiff_t(phys.size()));
    return out;
  };
  if (!resfile::WriteFile(dir + "/fuzz_track_shadow/seed_0", input(PtkSerialiseBlob(m), 0)) ||
      !resfile::WriteFile(dir + "/fuzz_track_shadow/seed_1", input(TinyBlob(true), 1)))
    return false;
  // The short oval's render model.
  tmodel::Model model;
  std::string error;
  if (!BuildRenderModel(shortOval, &model, &error)) return false;
  std::vector<u8> bytes;
  if (!tmodel::Build(model, &bytes, &error)) return false;
  return resfile::WriteFile(dir + "/fuzz_tk_rend/seed_0", bytes);
}

}  // namespace trackgen
