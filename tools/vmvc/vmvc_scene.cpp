// The scene reader and the image writer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "sndbank/sndbank.h"
#include "texfile/texfile.h"
#include "ui/runtime/IvoxImage.h"
#include "vmvc/vmvc.h"
#include "vmvc/vmvc_text.h"

using namespace ivoximg;

namespace vmvc {
namespace {

struct Pt {
  float x, y;
};
// Maps x to a*x + c*y + tx and y to b*x + d*y + ty. MatrixAt writes the six values in the order
// they are declared.
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct ClipEvent {
  u32 flags = 0, key = 0;
  Code code;
};
// One record for the frame controls of every type, where the type decides which fields count. The
// eight colour bytes are four multipliers and then four offsets, alpha first in both halves. The
// defaults, 255 and 0, leave a colour unchanged. The flags tell which optional parts of a
// placement were given.
struct Control {
  u32 type = 0;
  u32 flags = 0, depth = 0, clipDepth = 0xFFFFFFFFu;  // -1: not a mask
  std::string character, name, text;
  Matrix matrix;
  u8 colour[8] = {255, 255, 255, 255, 0, 0, 0, 0};
  float ratio = 0;  // morph position
  std::vector<ClipEvent> clips;
  Code code;
  u32 word = 0;
};
struct Frame {
  std::vector<Control> controls;
};
struct ButtonRecord {
  u32 states = 0;
  std::string character;
  Matrix matrix;
};
struct ButtonAction {
  u32 flags = 0;
  Code code;
};
struct GlyphRun {
  std::string font;
  float x = 0, y = 0, height = 12;
  u32 colour = 0xFFFFFFFF;
  std::vector<std::pair<s16, s16>> glyphs;
};
// One record for the characters of every kind, and type decides which group of fields is filled.
// Type 0, the default, marks an import. Names of other characters are kept as text and turned into
// table indexes by the Writer, so a scene may use a character before defining it.
struct Character {
  u32 type = 0;
  std::string name;
  int line = 0;
  // shape
  std::vector<Pt> tris;
  u32 fill = 0xFFFFFFFF;
  std::string texture;  // an image character; one texel a stage unit from the shape's origin
  // image: the texture of a PNG file; sound: a sample bank (empty: the host
  // supplies them)
  std::vector<u8> textureFile, bankFile;
  bool textureWrapped = false;
  // Left, top, right and bottom in the character's own coordinates. The Writer derives button hit
  // areas from these boxes.
  float box[4] = {0, 0, 0, 0};
  // text
  std::string font, var, init;
  u32 align = 0, colour = 0xFF000000, multiline = 0, wordwrap = 0;
  float height = 12;
  // font
  std::string hostName;
  std::vector<std::string> glyphs;
  // button
  std::vector<ButtonRecord> records;
  std::vector<ButtonAction> actions;
  std::string sounds[4];
  // sprite
  std::vector<Frame> frames;
  // morph
  std::string start, end;
  // static text
  std::vector<GlyphRun> runs;
  // import
  std::string file, symbol;
};

struct Scene {
  u32 frameMs = 33;
  std::vector<Character> chars;  // table order from index 1
  std::vector<Frame> frames;     // the root timeline
  std::vector<std::pair<std::string, std::string>> exports;  // character, name
};

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------
float Cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
// Expects a, b, c in the winding order that gives a positive Cross. Points on an edge count as
// inside, so a corner that touches a candidate ear blocks it.
bool Inside(Pt p, Pt a, Pt b, Pt c) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}
// Ear clipping of a simple polygon.
bool Triangulate(std::vector<Pt> poly, std::vector<Pt>* out) {
  float area = 0;
  // The sum is twice the signed area: a 10 by 10 square listed from (0,0) by way of (10,0) gives
  // 200. A negative sum means the opposite winding, and reversing the points makes convex corners
  // give a positive Cross, which the ear test depends on.
  for (size_t i = 0; i < poly.size(); ++i) area += Cross({0, 0}, poly[i], poly[(i + 1) % poly.size()]);
  if (area < 0) std::reverse(poly.begin(), poly.end());
  size_t guard = poly.size() * poly.size() + 8;
  // Each round cuts off one corner as a triangle or gives up, so n points end as n - 2 triangles.
  // A square loses one ear and leaves three points, which makes two triangles and six output
  // points.
  while (poly.size() > 3 && guard--) {
    bool clipped = false;
    for (size_t i = 0; i < poly.size(); ++i) {
      const Pt a = poly[(i + poly.size() - 1) % poly.size()], b = poly[i], c = poly[(i + 1) % poly.size()];
      // Reflex and flat corners cannot be ears. A flat one can go later, when its neighbours have
      // changed and it no longer lies on a straight line.
      if (Cross(a, b, c) <= 0) continue;
      bool ear = true;
      for (size_t j = 0; j < poly.size() && ear; ++j) {
        const Pt p = poly[j];
        if (j == i || j == (i + 1) % poly.size() || j == (i + poly.size() - 1) % poly.size()) continue;
        ear = !Inside(p, a, b, c);
      }
      if (!ear) continue;
      out->insert(out->end(), {a, b, c});
      poly.erase(poly.begin() + long(i));
      clipped = true;
      break;
    }
    // With no ear left the outline crosses itself or has no area, and Definition turns this into
    // its error message.
    if (!clipped) return false;
  }
  if (poly.size() == 3) out->insert(out->end(), {poly[0], poly[1], poly[2]});
  return true;
}

// Writes a shape's asset: a 48-byte header with counts, style, texture index and texture matrix,
// then two floats for each triangle corner. A rectangle has six corners, so its unit is 48 + 48 =
// 96 bytes.
std::vector<u8> RenderUnit(const Character& c, u32 textureIndex) {
  std::vector<u8> d;
  auto u16be = [&](u16 v) { d.push_back(u8(v >> 8)), d.push_back(u8(v)); };
  auto u32be = [&](u32 v) {
    for (int s = 24; s >= 0; s -= 8) d.push_back(u8(v >> s));
  };
  auto f32be = [&](float f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    u32be(v);
  };
  u16be(1);  // chunks
  u16be(1);  // styles
  // A 16-bit count is enough, because Definition limits polygons to 1024 points and therefore to
  // 1022 triangles.
  u16be(u16(c.tris.size() / 3));
  u16be(0);
  const bool textured = !c.texture.empty();
  u32be(!textured ? 2 : c.textureWrapped ? 1 : 0);  // solid, wrapped or clamped
  f32be(0);
  // The fill is held as ARGB but stored as red, green, blue, alpha: 0x80FF8000 becomes FF 80 00
  // 80.
  d.push_back(u8(c.fill >> 16));
  d.push_back(u8(c.fill >> 8));
  d.push_back(u8(c.fill));
  d.push_back(u8(c.fill >> 24));
  // The index is the image's place in the character table, not its place in the asset list. An
  // untextured shape stores 0xFFFFFFFF.
  u32be(textured ? textureIndex : 0xFFFFFFFFu);
  const float texMatrix[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) f32be(textured ? texMatrix[i] : 0.0f);
  for (const Pt& p : c.tris) {
    f32be(p.x);
    f32be(p.y);
  }
  return d;
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------
class Reader {
 public:
  Reader(const std::vector<Token>& t, const std::string* baseDir) : m_t(t), m_baseDir(baseDir) {}
  bool Run(Scene* s);
  std::string m_error;

 private:
  bool Fail(const std::string& why) {
    m_error = "line " + std::to_string(Cur().line) + ": " + why;
    return false;
  }
  // An image from a PNG file, as a texture library of one RGBA8 texture.
  bool Png(const std::string& path, Character* c) {
    // A null directory is how the three-argument Compile refuses files, and FullPath dereferences
    // the pointer, so this test has to come first.
    if (!m_baseDir) return Fail("image files need the scene's directory");
    const std::string full = FullPath(path);
    texfile::Texture t;
    t.Name = c->name.substr(0, 15);
    t.Format = 6;  // RGBA8
    std::string why;
    if (!texfile::ReadPng(full, &t.Pixels, &why)) return Fail(path + ": " + why);
    if (t.Pixels.Width > 1024 || t.Pixels.Height > 1024) return Fail(path + ": larger than 1024x1024");
    if (!texfile::BuildMaterialFile({t}, {}, &c->textureFile, &why)) return Fail(path + ": " + why);
    return true;
  }
  // Absolute paths are used as they are, and an empty base directory leaves the path relative to
  // the working directory. m_baseDir must not be null here.
  std::string FullPath(const std::string& path) const {
    return path.empty() || path[0] == '/' || m_baseDir->empty() ? path : *m_baseDir + "/" + path;
  }
  // A sound from a sample-bank source (its WAV names relative to the source).
  bool SoundBank(const std::string& path, Character* c) {
    if (!m_baseDir) return Fail("sound files need the scene's directory");
    const std::string full = FullPath(path);
    std::ifstream f(full, std::ios::binary);
    if (!f) return Fail(path + ": cannot be read");
    std::stringstream text;
    text << f.rdbuf();
    const size_t slash = full.rfind('/');
    sndbank::Bank bank;
    std::string why;
    // WAV names in the bank source are resolved against the directory of that source, or "." if
    // the path has no slash, rather than against the scene's directory. Parsing and building share
    // one reason text, and whichever fails first supplies it.
    if (!sndbank::ParseSource(text.str(), slash == std::string::npos ? "." : full.substr(0, slash), &bank, &why) ||
        !sndbank::Build(bank, &c->bankFile, &why))
      return Fail(path + ": " + why);
    return true;
  }
  // Clamped to the last token, so errors at the end of the input still have a line to report.
  const Token& Cur() const { return m_t[std::min(m_i, m_t.size() - 1)]; }
  // A statement ends at a separator, at a closing brace or at the end of the input. An opening
  // brace does not end it, so option loops that may meet one test for it themselves.
  bool AtEnd() const { return m_i >= m_t.size() || m_t[m_i].kind == Token::kEnd || m_t[m_i].kind == Token::kClose; }
  bool IsWord(const char* w) const { return m_i < m_t.size() && m_t[m_i].kind == Token::kWord && m_t[m_i].text == w; }
  bool Word(std::string* w) {
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kWord) return Fail("name expected");
    *w = m_t[m_i++].text;
    return true;
  }
  bool Str(std::string* s) {
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kString) return Fail("text expected");
    *s = m_t[m_i++].text;
    return true;
  }
  // The whole word must parse as a number. The cursor moves on only after success, so the error
  // names the line of the bad word.
  bool Num(float* f) {
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kWord) return Fail("number expected");
    char* end = nullptr;
    const std::string& t = m_t[m_i].text;
    *f = std::strtof(t.c_str(), &end);
    if (t.empty() || *end) return Fail("number expected, found '" + t + "'");
    ++m_i;
    return true;
  }
  // Takes decimal, 0x hexadecimal and 0-prefixed octal. The value is cut to 32 bits, so -1 becomes
  // 0xFFFFFFFF.
  bool Int(u32* v) {
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kWord) return Fail("number expected");
    char* end = nullptr;
    const std::string& t = m_t[m_i].text;
    const long long n = std::strtoll(t.c_str(), &end, 0);
    if (t.empty() || *end) return Fail("number expected, found '" + t + "'");
    *v = u32(n);
    ++m_i;
    return true;
  }
  // The result is ARGB. Six digits mean opaque, so #3060C0 gives 0xFF3060C0, while #803060C0 keeps
  // its own alpha. The length is checked first, because it tells the two forms apart.
  bool Colour(u32* c) {
    std::string w;
    if (!Word(&w)) return false;
    if (w.size() != 7 && w.size() != 9) return Fail("colour #RRGGBB or #AARRGGBB expected");
    if (w[0] != '#') return Fail("colour expected");
    char* end = nullptr;
    const unsigned long v = std::strtoul(w.c_str() + 1, &end, 16);
    if (*end) return Fail("colour expected");
    *c = w.size() == 7 ? u32(0xFF000000u | v) : u32(v);
    return true;
  }
  // Separators are skipped first, so the brace may stand on the line after its keyword.
  bool Open() {
    SkipEnds();
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kOpen) return Fail("'{' expected");
    ++m_i;
    return true;
  }
  void SkipEnds() {
    while (m_i < m_t.size() && m_t[m_i].kind == Token::kEnd) ++m_i;
  }
  bool Close() {
    SkipEnds();
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kClose) return Fail("'}' expected");
    ++m_i;
    return true;
  }
  bool Code_(Code* c);
  bool MatrixOpts(Matrix* m, bool* any);
  bool FrameBlock(Frame* f);
  bool Timeline(std::vector<Frame>* frames);
  bool Definition(Scene* s, const std::string& kw);

  const std::vector<Token>& m_t;
  const std::string* m_baseDir;  // null: no files are read
  size_t m_i = 0;
};

// Finds the closing brace that matches the opening one and hands the tokens between them to the
// assembler. Braces are counted because function bodies inside the stream have their own.
bool Reader::Code_(Code* c) {
  if (!Open()) return false;
  int depth = 1;
  const size_t start = m_i;
  while (m_i < m_t.size() && depth) {
    if (m_t[m_i].kind == Token::kOpen) ++depth;
    if (m_t[m_i].kind == Token::kClose) --depth;
    ++m_i;
  }
  if (depth) return Fail("'}' missing");
  // At this point m_i is just past the closing brace, so m_i - 1 leaves the brace out. The End
  // token added next keeps an empty block from giving the assembler an empty list, and it carries
  // the brace's line for errors.
  std::vector<Token> body(m_t.begin() + long(start), m_t.begin() + long(m_i - 1));
  body.push_back({Token::kEnd, "", m_t[m_i - 1].line});
  std::string err;
  if (!AssembleTokens(body, c, &err)) {
    // The tokens still have their scene line numbers, so the assembler's message is already
    // complete and goes through without Fail adding a second prefix.
    m_error = err;
    return false;
  }
  return true;
}

// Reads as many matrix options as follow each other and stops at the first other word without
// consuming it. The flag `any` tells the caller that at least one was present.
bool Reader::MatrixOpts(Matrix* m, bool* any) {
  for (;;) {
    if (IsWord("at")) {
      ++m_i;
      if (!Num(&m->tx) || !Num(&m->ty)) return false;
      *any = true;
    } else if (IsWord("scale")) {
      ++m_i;
      float s;
      if (!Num(&s)) return false;
      // Scale leaves tx and ty alone, so "at 10 10 scale 2" and "scale 2 at 10 10" give the same
      // matrix.
      m->a *= s, m->b *= s, m->c *= s, m->d *= s;
      *any = true;
    } else if (IsWord("rotate")) {
      // Degrees, clockwise on the screen (y grows downwards).
      ++m_i;
      float deg;
      if (!Num(&deg)) return false;
      const float r = deg * 3.14159265f / 180.0f, cs = std::cos(r), sn = std::sin(r);
      // The old values are copied first because the new ones depend on them in pairs. From the
      // identity, 90 degrees gives a = 0, b = 1, c = -1, d = 0, which turns the x axis to point
      // down the screen.
      const Matrix o = *m;
      m->a = o.a * cs - o.b * sn, m->b = o.a * sn + o.b * cs;
      m->c = o.c * cs - o.d * sn, m->d = o.c * sn + o.d * cs;
      *any = true;
    } else {
      return true;
    }
  }
}

// Reads one frame's controls up to its closing brace and keeps them in source order, which is the
// order Writer::Movie stores them in.
bool Reader::FrameBlock(Frame* f) {
  if (!Open()) return false;
  for (;;) {
    SkipEnds();
    if (m_i < m_t.size() && m_t[m_i].kind == Token::kClose) {
      ++m_i;
      return true;
    }
    std::string kw;
    if (!Word(&kw)) return false;
    Control c;
    if (kw == "place" || kw == "move") {
      c.type = kCtlPlace;
      // A placement names its character. A move names none, so the Writer stores character 0 for
      // it and depth is the option that tells which object is meant.
      if (kw == "place") {
        c.flags |= kPlaceHasChar;
        if (!Word(&c.character)) return false;
      } else {
        c.flags |= kPlaceMove;
      }
      // Options may come in any order but must stay on the keyword's line, because a newline ends
      // the statement. The block after "clip" may span lines, since its own loop skips separators.
      while (!AtEnd() && !(m_i < m_t.size() && m_t[m_i].kind == Token::kOpen)) {
        bool any = false;
        if (!MatrixOpts(&c.matrix, &any)) return false;
        if (any) {
          c.flags |= kPlaceHasMatrix;
          continue;
        }
        if (IsWord("depth")) {
          ++m_i;
          if (!Int(&c.depth)) return false;
        } else if (IsWord("name")) {
          ++m_i;
          if (!Str(&c.name)) return false;
          c.flags |= kPlaceHasName;
        } else if (IsWord("clipdepth")) {
          ++m_i;
          if (!Int(&c.clipDepth)) return false;
        } else if (IsWord("color")) {
          ++m_i;
          for (int k = 0; k < 4; ++k) {
            float v;
            if (!Num(&v)) return false;
            // The source lists red, green, blue, alpha, and the record wants alpha first, so
            // channel 3 goes to byte 0 and the others move up by one. Values are clamped to 0..1
            // and rounded: 0.5 becomes 127.5 + 0.5 = 128.
            c.colour[k == 3 ? 0 : k + 1] = u8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
          }
          c.flags |= kPlaceHasColour;
        } else if (IsWord("add")) {
          // Colour offsets, 0 to 1 a channel, after the multiply.
          ++m_i;
          for (int k = 0; k < 4; ++k) {
            float v;
            if (!Num(&v)) return false;
            c.colour[4 + (k == 3 ? 0 : k + 1)] = u8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
          }
          // "color" and "add" share one flag because they fill the two halves of the same eight
          // bytes. If one of them is missing, its half keeps the neutral default.
          c.flags |= kPlaceHasColour;
        } else if (IsWord("ratio")) {
          ++m_i;
          if (!Num(&c.ratio)) return false;
          // Written as a negated range test so that NaN, for which both comparisons are false, is
          // refused as well.
          if (!(c.ratio >= 0.0f && c.ratio <= 1.0f)) return Fail("a ratio runs from 0 to 1");
        } else if (IsWord("clip")) {
          ++m_i;
          if (!Open()) return false;
          // Each event has its flags, an optional key code and a stream, as in "event 512 key 13 {
          // Play }". Events are kept in source order.
          for (;;) {
            SkipEnds();
            if (m_i < m_t.size() && m_t[m_i].kind == Token::kClose) {
              ++m_i;
              break;
            }
            if (!IsWord("event")) return Fail("'event' expected");
            ++m_i;
            ClipEvent e;
            if (!Int(&e.flags)) return false;
            if (IsWord("key")) {
              ++m_i;
              if (!Int(&e.key)) return false;
            }
            if (!Code_(&e.code)) return false;
            c.clips.push_back(std::move(e));
          }
          c.flags |= kPlaceHasClipActions;
        } else {
          return Fail("unknown place option '" + Cur().text + "'");
        }
      }
      if (c.depth >= kMaxTimelineDepth && !IsWord("force")) {}
    } else if (kw == "remove") {
      c.type = kCtlRemove;
      if (!Int(&c.depth)) return false;
    } else if (kw == "label") {
      c.type = kCtlLabel;
      if (!Str(&c.text)) return false;
    } else if (kw == "actions") {
      c.type = kCtlAction;
      if (!Code_(&c.code)) return false;
    } else if (kw == "init") {
      c.type = kCtlInitActions;
      if (!Word(&c.character) || !Code_(&c.code)) return false;
    } else if (kw == "background") {
      c.type = kCtlBackground;
      if (!Colour(&c.word)) return false;
    } else if (kw == "startsound") {
      c.type = kCtlSound;
      if (!Word(&c.character)) return false;
    } else if (kw == "nothing") {
      c.type = kCtlNone;
    } else {
      return Fail("unknown frame control '" + kw + "'");
    }
    f->controls.push_back(std::move(c));
  }
}

bool Reader::Timeline(std::vector<Frame>* frames) {
  if (!Open()) return false;
  for (;;) {
    SkipEnds();
    if (m_i < m_t.size() && m_t[m_i].kind == Token::kClose) {
      ++m_i;
      return true;
    }
    if (!IsWord("frame")) return Fail("'frame' expected");
    ++m_i;
    // The frame is added before it is read and filled in place. The pointer to it stays good
    // because FrameBlock does not touch the frame list.
    frames->emplace_back();
    if (!FrameBlock(&frames->back())) return false;
  }
}

// Turns a word such as "over+down" into a bit mask, here 2 | 4 = 6. An unknown or empty part
// clears ok.
u32 States(const std::string& w, bool* ok) {
  u32 s = 0;
  size_t i = 0;
  *ok = true;
  // The loop also runs when i equals the length, so "up+" yields an empty last part and is refused
  // instead of passing as "up".
  while (i <= w.size()) {
    size_t j = w.find('+', i);
    if (j == std::string::npos) j = w.size();
    const std::string p = w.substr(i, j - i);
    if (p == "up") s |= 1;
    else if (p == "over") s |= 2;
    else if (p == "down") s |= 4;
    else if (p == "hit") s |= 8;
    else *ok = false;
    i = j + 1;
  }
  return s;
}

// A text as an assembler string operand.
std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') q += '\\';
    q += ch;
  }
  return q + "\"";
}

// Reads one named character and appends it to the scene only when it is complete, so a failed
// definition leaves the list as it was. Its position in the list, counted from 1, becomes its
// index in the image.
bool Reader::Definition(Scene* s, const std::string& kw) {
  Character c;
  c.line = Cur().line;
  if (!Word(&c.name)) return false;
  for (const Character& o : s->chars)
    if (o.name == c.name) return Fail("character " + c.name + " defined twice");
  if (kw == "shape") {
    c.type = kShape;
    std::string form;
    if (!Word(&form)) return false;
    std::vector<Pt> poly;
    if (form == "rect") {
      float x0, y0, x1, y1;
      if (!Num(&x0) || !Num(&y0) || !Num(&x1) || !Num(&y1)) return false;
      // The corners may be given in either direction. Triangulate fixes the winding, and the box
      // is taken with min and max below.
      poly = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else if (form == "ellipse") {
      float cx, cy, rx, ry;
      if (!Num(&cx) || !Num(&cy) || !Num(&rx) || !Num(&ry)) return false;
      // The outline is a polygon of 32 points, which Triangulate turns into 30 triangles.
      for (int i = 0; i < 32; ++i) {
        const float a = float(i) * 6.2831853f / 32.0f;
        poly.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
      }
    } else if (form == "polygon") {
      while (m_i < m_t.size() && m_t[m_i].kind == Token::kWord && m_t[m_i].text != "fill") {
        Pt p;
        if (!Num(&p.x) || !Num(&p.y)) return false;
        poly.push_back(p);
      }
      if (poly.size() < 3) return Fail("a polygon needs three points");
      // Bounds the work of the ear search, which grows steeply with the number of points, and
      // keeps the triangle count within the 16 bits that RenderUnit writes.
      if (poly.size() > 1024) return Fail("a polygon has at most 1024 points");
    } else {
      return Fail("rect, ellipse or polygon expected");
    }
    if (!Triangulate(poly, &c.tris)) return Fail("polygon cannot be filled (it has no area or crosses itself)");
    // "fill" is looked for before "texture", so a shape that has both must give them in that
    // order.
    if (IsWord("fill")) {
      ++m_i;
      if (!Colour(&c.fill)) return false;
    }
    if (IsWord("texture")) {
      ++m_i;
      std::string mode;
      if (!Word(&c.texture) || !Word(&mode)) return false;
      if (mode != "clamped" && mode != "wrapped") return Fail("clamped or wrapped expected");
      c.textureWrapped = mode == "wrapped";
    }
    // Starts from the first point rather than from zero, so a shape away from the origin does not
    // get a box stretched to include it. Triangulate worked on its own copy, so poly still holds
    // the outline as written.
    c.box[0] = c.box[2] = poly[0].x;
    c.box[1] = c.box[3] = poly[0].y;
    for (const Pt& p : poly) {
      c.box[0] = std::min(c.box[0], p.x), c.box[1] = std::min(c.box[1], p.y);
      c.box[2] = std::max(c.box[2], p.x), c.box[3] = std::max(c.box[3], p.y);
    }
  } else if (kw == "sound" || kw == "image") {
    c.type = kw == "sound" ? kSound : kImage;
    // Without "png" or "bank" the data vectors stay empty, and the Writer then makes a record with
    // a handle but no asset.
    if (c.type == kImage && IsWord("png")) {
      ++m_i;
      std::string path;
      if (!Str(&path) || !Png(path, &c)) return false;
    } else if (c.type == kSound && IsWord("bank")) {
      ++m_i;
      std::string path;
      if (!Str(&path) || !SoundBank(path, &c)) return false;
    }
  } else if (kw == "morph") {
    c.type = kMorph;
    if (!Word(&c.start) || !Word(&c.end)) return false;
  } else if (kw == "font") {
    c.type = kFont;
    if (!Str(&c.hostName)) return false;
    if (IsWord("glyphs")) {
      ++m_i;
      while (!AtEnd()) {
        std::string g;
        if (!Word(&g)) return false;
        c.glyphs.push_back(g);
      }
    }
  } else if (kw == "text") {
    c.type = kEditText;
    while (!AtEnd()) {
      std::string o;
      if (!Word(&o)) return false;
      if (o == "box") {
        for (float& b : c.box)
          if (!Num(&b)) return false;
      } else if (o == "font") {
        if (!Word(&c.font)) return false;
      } else if (o == "height") {
        if (!Num(&c.height)) return false;
      } else if (o == "left" || o == "right" || o == "center" || o == "none" || o == "justify") {
        c.align = o == "left" ? 0 : o == "right" ? 1 : o == "center" ? 2 : o == "none" ? 3 : 4;
      } else if (o == "multiline") {
        c.multiline = 1;
      } else if (o == "wordwrap") {
        c.wordwrap = 1;
      } else if (o == "color") {
        if (!Colour(&c.colour)) return false;
      } else if (o == "var") {
        if (!Str(&c.var)) return false;
      } else if (o == "init") {
        if (!Str(&c.init)) return false;
      } else {
        return Fail("unknown text option '" + o + "'");
      }
    }
  } else if (kw == "statictext") {
    c.type = kStaticText;
    if (!IsWord("box")) return Fail("'box' expected");
    ++m_i;
    for (float& b : c.box)
      if (!Num(&b)) return false;
    if (!Open()) return false;
    for (;;) {
      SkipEnds();
      if (m_i < m_t.size() && m_t[m_i].kind == Token::kClose) {
        ++m_i;
        break;
      }
      if (!IsWord("run")) return Fail("'run' expected");
      ++m_i;
      GlyphRun r;
      if (!Word(&r.font)) return false;
      while (!AtEnd()) {
        std::string o;
        if (!Word(&o)) return false;
        if (o == "height") {
          if (!Num(&r.height)) return false;
        } else if (o == "at") {
          if (!Num(&r.x) || !Num(&r.y)) return false;
        } else if (o == "color") {
          if (!Colour(&r.colour)) return false;
        } else if (o == "glyphs") {
          while (!AtEnd()) {
            std::string g;
            if (!Word(&g)) return false;
            const size_t colon = g.find(':');
            if (colon == std::string::npos) return Fail("glyph:advance expected");
            // atoi stops at the colon, so "0:240" gives glyph 0 from the start of the word and
            // advance 240 from just after the colon. Both are stored in 16 bits.
            r.glyphs.push_back({s16(std::atoi(g.c_str())), s16(std::atoi(g.c_str() + colon + 1))});
          }
        } else {
          return Fail("unknown run option '" + o + "'");
        }
      }
      c.runs.push_back(std::move(r));
    }
  } else if (kw == "button") {
    c.type = kButton;
    if (!Open()) return false;
    for (;;) {
      SkipEnds();
      if (m_i < m_t.size() && m_t[m_i].kind == Token::kClose) {
        ++m_i;
        break;
      }
      std::string o;
      if (!Word(&o)) return false;
      if (o == "record") {
        ButtonRecord r;
        std::string st;
        if (!Word(&st)) return false;
        bool ok;
        r.states = States(st, &ok);
        if (!ok) return Fail("states up, over, down, hit joined by '+' expected");
        if (!Word(&r.character)) return false;
        bool any = false;
        if (!MatrixOpts(&r.matrix, &any)) return false;
        c.records.push_back(r);
      } else if (o == "action") {
        ButtonAction a;
        if (!Int(&a.flags) || !Code_(&a.code)) return false;
        c.actions.push_back(std::move(a));
      } else if (o == "sound") {
        u32 slot;
        if (!Int(&slot)) return false;
        // The slot indexes the four-element sounds array, so it has to be checked before the name
        // is stored.
        if (slot > 3) return Fail("sound slot 0 to 3 expected");
        if (!Word(&c.sounds[slot])) return false;
      } else {
        return Fail("unknown button part '" + o + "'");
      }
    }
  } else if (kw == "sprite") {
    c.type = kSprite;
    if (!Timeline(&c.frames)) return false;
  } else if (kw == "control") {
    // A custom control: a sprite that shows its shape and names its type and
    // starting properties as members, which the host reads while drawing it.
    c.type = kSprite;
    std::string type, shape;
    if (!Str(&type) || !Word(&shape)) return false;
    // The members are set by generated assembler text. A control of type "fenraImage" with "_nID
    // 0" becomes a push of "_type" and "fenraImage", SetVariable, a push of "_nID" and 0,
    // SetVariable, and Stop.
    std::string assembly = "Push \"_type\" " + Quoted(type) + "; SetVariable\n";
    // The property block is optional, and its brace must be on the same line: a separator here
    // means the control has no properties.
    if (m_i < m_t.size() && m_t[m_i].kind == Token::kOpen) {
      ++m_i;
      for (;;) {
        SkipEnds();
        if (m_i < m_t.size() && m_t[m_i].kind == Token::kClose) {
          ++m_i;
          break;
        }
        std::string key;
        if (!Word(&key)) return false;
        if (key.empty() || key[0] != '_') return Fail("a control property starts with '_'");
        if (m_i >= m_t.size() || (m_t[m_i].kind != Token::kWord && m_t[m_i].kind != Token::kString))
          return Fail("value expected");
        // Numbers stay numbers, texts are quoted.
        const bool text = m_t[m_i].kind == Token::kString;
        const std::string value = m_t[m_i].text;
        if (!text) {
          char* end = nullptr;
          // An unquoted value goes into the assembler text as it is, so it must be a number.
          // Otherwise a word like r1 would be taken for a register.
          std::strtod(value.c_str(), &end);
          if (value.empty() || *end) return Fail("number or text expected, found '" + value + "'");
        }
        ++m_i;
        assembly += "Push " + Quoted(key) + " " + (text ? Quoted(value) : value) + "; SetVariable\n";
      }
    }
    // The sprite has a single frame that places the shape at depth 1 and then runs the generated
    // actions. The closing Stop halts the timeline there.
    Frame f;
    Control place;
    place.type = kCtlPlace;
    place.flags = kPlaceHasChar;
    place.character = shape;
    place.depth = 1;
    f.controls.push_back(place);
    Control actions;
    actions.type = kCtlAction;
    std::string err;
    if (!Assemble(assembly + "Stop\n", &actions.code, &err)) return Fail(err);
    f.controls.push_back(std::move(actions));
    c.frames.push_back(std::move(f));
  } else if (kw == "import") {
    // Type 0 tells the Writer to leave this table entry at 0 and list the character among the
    // imports instead.
    c.type = 0;
    if (!IsWord("from")) return Fail("'from' expected");
    ++m_i;
    if (!Str(&c.file)) return false;
    if (!IsWord("symbol")) return Fail("'symbol' expected");
    ++m_i;
    if (!Str(&c.symbol)) return false;
  }
  s->chars.push_back(std::move(c));
  return true;
}

// Reads top-level definitions until the tokens run out. Frames found here form the root timeline,
// and sprites have their own. Character names inside the definitions are not checked yet; that
// happens when the Writer looks them up.
bool Reader::Run(Scene* s) {
  for (;;) {
    SkipEnds();
    if (m_i >= m_t.size()) return true;
    if (m_t[m_i].kind != Token::kWord) return Fail("definition expected");
    const std::string kw = m_t[m_i++].text;
    if (kw == "movie") {
      // The name must be present, but it is not kept.
      std::string name;
      if (!Str(&name)) return false;
    } else if (kw == "rate") {
      float r;
      if (!Num(&r)) return false;
      // The negated test refuses NaN too. The limits keep the frame time between 1 and 1,000,000
      // ms.
      if (!(r >= 0.001f && r <= 1000.0f)) return Fail("rate must be between 0.001 and 1000");
      // The rate is stored as whole milliseconds per frame: 30 gives 33 and 60 gives 17. "rate"
      // and "ms" set the same field, so the later one counts.
      s->frameMs = u32(std::max(1.0f, std::round(1000.0f / r)));
    } else if (kw == "ms") {
      if (!Int(&s->frameMs)) return false;
    } else if (kw == "frame") {
      s->frames.emplace_back();
      if (!FrameBlock(&s->frames.back())) return false;
    } else if (kw == "export") {
      std::string ch, name;
      if (!Word(&ch) || !Str(&name)) return false;
      s->exports.push_back({ch, name});
    } else if (kw == "shape" || kw == "sound" || kw == "image" || kw == "morph" || kw == "font" || kw == "text" ||
               kw == "statictext" || kw == "button" || kw == "sprite" || kw == "import" || kw == "control") {
      if (!Definition(s, kw)) return false;
    } else {
      return Fail("unknown definition '" + kw + "'");
    }
    // A definition must be followed by a separator, so leftover words on its line are an error and
    // are not taken for the next definition.
    if (!AtEnd()) return Fail("unexpected '" + Cur().text + "'");
  }
}

// ---------------------------------------------------------------------------
// Writer: records in table order, each record's streams as the loader walks
// them, so constant items are numbered in walk order.
// ---------------------------------------------------------------------------
class Writer {
 public:
  explicit Writer(const Scene& s) : m_s(s) {}
  bool Run(Image* out, std::string* error);

 private:
  // Pads to a multiple of four, then appends n zero bytes and returns their offset. Texts have
  // arbitrary lengths, so after 9 bytes the next block starts at 12. Fields that are not written
  // later stay 0. Callers keep offsets rather than pointers, because growing the vector can move
  // its bytes.
  u32 Alloc(u32 n) {
    while (m_m.size() & 3) m_m.push_back(0);
    const u32 off = u32(m_m.size());
    m_m.resize(m_m.size() + n, 0);
    return off;
  }
  // The address is taken inside the call, after the arguments have been evaluated. That is why a
  // value may come from Text, Stream or Idx even when working it out makes the vector grow.
  void Put(u32 off, u32 v) { plat::put_be32(&m_m[off], v); }
  void PutF(u32 off, float f) { plat::put_bef32(&m_m[off], f); }
  // Equal texts share one copy in the movie data. Texts are not aligned. An empty text still gets
  // a terminator of its own, so its offset differs from 0, which means none.
  u32 Text(const std::string& t) {
    auto it = m_texts.find(t);
    if (it != m_texts.end()) return it->second;
    const u32 off = u32(m_m.size());
    m_m.insert(m_m.end(), t.begin(), t.end());
    m_m.push_back(0);
    m_texts[t] = off;
    return off;
  }
  u32 Stream(const Code& c);
  void Movie(u32 at, const std::vector<Frame>& frames);
  bool Index(const std::string& name, u32* out) {
    auto it = m_index.find(name);
    if (it == m_index.end()) {
      m_error = "unknown character " + name;
      return false;
    }
    *out = it->second;
    return true;
  }
  // For use inside Put: an unknown name yields 0 and sets m_failed, so callers need no error path
  // at each lookup. Run tests the flag before it hands out the movie data.
  u32 Idx(const std::string& name) {
    u32 i = 0;
    if (!Index(name, &i)) m_failed = true;
    return i;
  }
  void MatrixAt(u32 off, const Matrix& m) {
    const float v[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (int i = 0; i < 6; ++i) PutF(off + 4 * u32(i), v[i]);
  }

  const Scene& m_s;
  std::vector<u8> m_m;
  std::vector<Const> m_consts;
  std::map<std::string, u32> m_texts, m_index;
  std::string m_error;
  bool m_failed = false;
};

// Places an assembled stream in the image and fills in its pointers. Alloc starts it at a multiple
// of four, so the alignment the assembler worked out from offset 0 still holds here.
u32 Writer::Stream(const Code& c) {
  const u32 off = Alloc(u32(c.bytes.size()));
  std::memcpy(&m_m[off], c.bytes.data(), c.bytes.size());
  for (const Code::Ref& r : c.refs) {
    switch (r.kind) {
      case Code::kText: Put(off + r.at, Text(r.text)); break;
      // A target inside the stream becomes an image offset by adding where the stream was placed.
      case Code::kLocal: Put(off + r.at, off + r.target); break;
      case Code::kItems: {
        const u32 arr = r.items.empty() ? 0 : Alloc(u32(r.items.size()) * 4);
        for (size_t i = 0; i < r.items.size(); ++i) {
          // Each item gets the next constant number and the array stores these numbers. A first
          // push of two items refers to constants 0 and 1, and the next push starts at 2. Equal
          // items are not merged, so the order of calls to Stream decides the numbering.
          Put(arr + u32(i) * 4, u32(m_consts.size()));
          m_consts.push_back(r.items[i]);
        }
        Put(off + r.at + 4, arr);
        break;
      }
      case Code::kParams: {
        const u32 arr = r.names.empty() ? 0 : Alloc(u32(r.names.size()) * 4);
        for (size_t i = 0; i < r.names.size(); ++i) Put(arr + u32(i) * 4, Text(r.names[i]));
        // Here the ref names the pointer word itself, unlike kItems, where it names the count word
        // in front of it.
        Put(off + r.at, arr);
        break;
      }
    }
  }
  return off;
}

// Fills the movie header at `at`, which lies in the root record or in a sprite's record. It points
// to an array of frames, each frame to an array of control offsets, and each of those to a record
// sized for its type. Streams are placed as their controls are reached, so constants follow
// timeline order.
void Writer::Movie(u32 at, const std::vector<Frame>& frames) {
  const u32 list = frames.empty() ? 0 : Alloc(u32(frames.size()) * kFrameSize);
  Put(at + kMovieFrameCount, u32(frames.size()));
  Put(at + kMovieFrames, list);
  for (size_t f = 0; f < frames.size(); ++f) {
    const Frame& fr = frames[f];
    const u32 frame = list + u32(f) * kFrameSize;
    const u32 ctls = fr.controls.empty() ? 0 : Alloc(u32(fr.controls.size()) * 4);
    Put(frame + kFrameControlCount, u32(fr.controls.size()));
    Put(frame + kFrameControls, ctls);
    for (size_t k = 0; k < fr.controls.size(); ++k) {
      const Control& c = fr.controls[k];
      const u32 rec = Alloc(ControlSize(c.type));
      Put(ctls + u32(k) * 4, rec);
      Put(rec, c.type);
      switch (c.type) {
        case kCtlAction: Put(rec + kCtlStream, Stream(c.code)); break;
        case kCtlLabel: Put(rec + kCtlStream, Text(c.text)); break;
        case kCtlPlace: {
          Put(rec + kPlaceFlags, c.flags);
          Put(rec + kPlaceDepth, c.depth);
          Put(rec + kPlaceChar, c.flags & kPlaceHasChar ? Idx(c.character) : 0);
          MatrixAt(rec + kPlaceMatrix, c.matrix);
          std::memcpy(&m_m[rec + kPlaceColour], c.colour, 8);
          PutF(rec + kPlaceRatio, c.ratio);
          Put(rec + kPlaceName, c.flags & kPlaceHasName ? Text(c.name) : 0);
          Put(rec + kPlaceClipDepth, c.clipDepth);
          if (!c.clips.empty()) {
            // The entries are allocated as one array before the streams are placed, because the
            // loader needs them side by side and Stream appends its own data. An empty "clip"
            // block leaves the pointer at 0.
            const u32 table = Alloc(8), entries = Alloc(u32(c.clips.size()) * kClipEntrySize);
            Put(rec + kPlaceClipActions, table);
            Put(table + kClipCount, u32(c.clips.size()));
            Put(table + kClipEntries, entries);
            for (size_t i = 0; i < c.clips.size(); ++i) {
              const u32 e = entries + u32(i) * kClipEntrySize;
              Put(e, c.clips[i].flags);
              Put(e + 4, c.clips[i].key);
              Put(e + kClipEntryStream, Stream(c.clips[i].code));
            }
          }
          break;
        }
        case kCtlRemove: Put(rec + kRemoveDepth, c.depth); break;
        case kCtlBackground: Put(rec + 4, c.word); break;
        case kCtlSound: Put(rec + kSoundChar, Idx(c.character)); break;
        case kCtlInitActions:
          Put(rec + kInitSprite, Idx(c.character));
          Put(rec + kInitStream, Stream(c.code));
          break;
        default: break;
      }
    }
  }
}

bool Writer::Run(Image* out, std::string* error) {
  // Entry 0 of the character table is the root movie, so the scene's characters start at 1.
  const u32 count = u32(m_s.chars.size()) + 1;
  // Names are indexed before the first record is written, so the root timeline and earlier
  // characters can refer to later ones.
  for (u32 i = 1; i < count; ++i) m_index[m_s.chars[i - 1].name] = i;
  Alloc(4);  // offset 0 means none
  const u32 root = Alloc(RecordSize(kAnimation));
  const u32 table = Alloc(count * 4);
  Put(root, kAnimation);
  Put(root + kRoot, kRootAfterUnresolve);
  Put(root + kRootCharCount, count);
  Put(root + kRootCharTable, table);
  Put(root + kRootFrameMs, m_s.frameMs);
  Put(table, root);
  // The root timeline is written before the characters, so its push items take the lowest constant
  // numbers.
  Movie(root + kMovie, m_s.frames);
  std::vector<std::pair<u32, const Character*>> imports;
  for (u32 i = 1; i < count && !m_failed; ++i) {
    const Character& c = m_s.chars[i - 1];
    if (c.type == 0) {
      // The table entry stays 0. The index is remembered, so the import list written after the
      // characters can say which entry to fill.
      imports.push_back({i, &c});
      continue;
    }
    const u32 rec = Alloc(RecordSize(c.type));
    Put(table + 4 * i, rec);
    Put(rec, c.type);
    Put(rec + kRoot, kRootAfterUnresolve);
    switch (c.type) {
      case kShape:
        for (int k = 0; k < 4; ++k) PutF(rec + kShapeBounds + 4 * u32(k), c.box[k]);
        // The handle equals the character index, and the asset below has the same number as its
        // id, which links the two.
        Put(rec + kShapeHandle, i);
        out->assets.push_back({i, 0, RenderUnit(c, c.texture.empty() ? 0 : Idx(c.texture))});
        break;
      case kEditText:
        for (int k = 0; k < 4; ++k) PutF(rec + kTextBox + 4 * u32(k), c.box[k]);
        // Index 0 is the root movie, so a text without a font stores 0xFFFFFFFF instead.
        Put(rec + kTextFont, c.font.empty() ? 0xFFFFFFFFu : Idx(c.font));
        Put(rec + kTextAlign, c.align);
        Put(rec + kTextColour, c.colour);
        PutF(rec + kTextHeight, c.height);
        Put(rec + kTextMultiline, c.multiline);
        Put(rec + kTextWordWrap, c.wordwrap);
        Put(rec + kTextInitial, Text(c.init));
        Put(rec + kTextVariable, Text(c.var));
        break;
      case kFont: {
        Put(rec + kFontName, Text(c.hostName));
        const u32 glyphs = c.glyphs.empty() ? 0 : Alloc(u32(c.glyphs.size()) * 4);
        for (size_t g = 0; g < c.glyphs.size(); ++g) Put(glyphs + 4 * u32(g), Idx(c.glyphs[g]));
        Put(rec + kFontGlyphCount, u32(c.glyphs.size()));
        Put(rec + kFontGlyphs, glyphs);
        break;
      }
      case kButton: {
        // Hit area and bounds: the rectangle around the hit records' shapes
        // (all records when none is marked hit).
        float box[4] = {0, 0, 0, 0};
        bool first = true, anyHit = false;
        for (const ButtonRecord& r : c.records) anyHit = anyHit || (r.states & 8);
        for (const ButtonRecord& r : c.records) {
          // With no record marked hit the test lets them all through, so such a button reacts over
          // the area of its visible states.
          if (anyHit && !(r.states & 8)) continue;
          auto it = m_index.find(r.character);
          // An unknown character is passed over here without an error, because the record loop
          // below looks it up again through Idx and reports it.
          if (it == m_index.end()) continue;
          const Character& ch = m_s.chars[it->second - 1];
          // Moves the character's box by the record's scale and offset: a box of 0 0 160 40 with
          // "scale 2 at 10 5" becomes 10 5 330 85.
          const float b[4] = {ch.box[0] * r.matrix.a + r.matrix.tx, ch.box[1] * r.matrix.d + r.matrix.ty,
                              ch.box[2] * r.matrix.a + r.matrix.tx, ch.box[3] * r.matrix.d + r.matrix.ty};
          // The first box replaces the starting zeros and later ones widen it. Without that case
          // the area would stretch to the origin. Entries 0 and 1 are minima, 2 and 3 maxima.
          for (int k = 0; k < 4; ++k) box[k] = first ? b[k] : k < 2 ? std::min(box[k], b[k]) : std::max(box[k], b[k]);
          first = false;
        }
        for (int k = 0; k < 4; ++k) PutF(rec + kButtonBounds + 4 * u32(k), box[k]);
        // The hit area is stored as geometry as well as bounds: four corners of two floats (32
        // bytes) and two triangles over them.
        const u32 verts = Alloc(32), tris = Alloc(12);
        const float v[8] = {box[0], box[1], box[2], box[1], box[2], box[3], box[0], box[3]};
        for (int k = 0; k < 8; ++k) PutF(verts + 4 * u32(k), v[k]);
        const u8 t[12] = {0, 0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3};
        std::memcpy(&m_m[tris], t, 12);
        Put(rec + kButtonTriCount, 2);
        Put(rec + kButtonVertCount, 4);
        Put(rec + kButtonVerts, verts);
        Put(rec + kButtonTris, tris);
        const u32 recs = c.records.empty() ? 0 : Alloc(u32(c.records.size()) * kButtonRecordSize);
        for (size_t r = 0; r < c.records.size(); ++r) {
          const u32 br = recs + u32(r) * kButtonRecordSize;
          Put(br, c.records[r].states);
          Put(br + kButtonRecordChar, Idx(c.records[r].character));
          // The record's position in the source is stored with it.
          Put(br + 8, u32(r));
          MatrixAt(br + 12, c.records[r].matrix);
          // The matrix fills bytes 12 to 35, so these four floats of 1.0 start at 36.
          for (int k = 0; k < 4; ++k) PutF(br + 36 + 4 * u32(k), 1.0f);
        }
        Put(rec + kButtonRecordCount, u32(c.records.size()));
        Put(rec + kButtonRecords, recs);
        // As with clip entries, the whole array is reserved before the first stream is placed,
        // which keeps the entries contiguous.
        const u32 acts = c.actions.empty() ? 0 : Alloc(u32(c.actions.size()) * kButtonActionSize);
        Put(rec + kButtonActionCount, u32(c.actions.size()));
        Put(rec + kButtonActions, acts);
        for (size_t a = 0; a < c.actions.size(); ++a) {
          Put(acts + u32(a) * kButtonActionSize, c.actions[a].flags);
          Put(acts + u32(a) * kButtonActionSize + kButtonActionStream, Stream(c.actions[a].code));
        }
        bool anySound = false;
        for (const std::string& s : c.sounds) anySound = anySound || !s.empty();
        // A button without sounds keeps a null pointer. Otherwise there are four entries, with 0
        // in the slots that were left empty.
        if (anySound) {
          const u32 sounds = Alloc(16);
          for (u32 k = 0; k < 4; ++k) Put(sounds + 4 * k, c.sounds[k].empty() ? 0 : Idx(c.sounds[k]));
          Put(rec + kButtonSounds, sounds);
        }
        break;
      }
      case kSprite: Movie(rec + kMovie, c.frames); break;
      case kSound:
      case kImage:
        Put(rec + kHandle, i);
        // The image or sound gets an asset only if the scene named a file. Its id is the character
        // index, the same value as the handle.
        if (!c.textureFile.empty()) out->assets.push_back({i, 1, c.textureFile});
        if (!c.bankFile.empty()) out->assets.push_back({i, 2, c.bankFile});
        break;
      case kMorph:
        Put(rec + kMorphStart, Idx(c.start));
        Put(rec + kMorphEnd, Idx(c.end));
        break;
      case kStaticText: {
        for (int k = 0; k < 4; ++k) PutF(rec + kStaticBounds + 4 * u32(k), c.box[k]);
        MatrixAt(rec + kStaticMatrix, Matrix());
        const u32 recs = c.runs.empty() ? 0 : Alloc(u32(c.runs.size()) * kStaticRecordSize);
        Put(rec + kStaticRecordCount, u32(c.runs.size()));
        Put(rec + kStaticRecords, recs);
        for (size_t r = 0; r < c.runs.size(); ++r) {
          const GlyphRun& g = c.runs[r];
          const u32 sr = recs + u32(r) * kStaticRecordSize;
          Put(sr + kStaticRecFont, Idx(g.font));
          // Alpha comes first, then red, green and blue, each scaled to 0..1: 0x80FF8000 gives
          // about 0.502, 1, 0.502, 0.
          const float cx[4] = {float(g.colour >> 24) / 255.0f, float((g.colour >> 16) & 255) / 255.0f,
                               float((g.colour >> 8) & 255) / 255.0f, float(g.colour & 255) / 255.0f};
          for (int k = 0; k < 4; ++k) PutF(sr + 4 + 4 * u32(k), cx[k]);
          PutF(sr + 36, g.x);
          PutF(sr + 40, g.y);
          PutF(sr + 44, g.height);
          const u32 entries = g.glyphs.empty() ? 0 : Alloc(u32(g.glyphs.size()) * 4);
          for (size_t k = 0; k < g.glyphs.size(); ++k) {
            // An entry is four bytes, a 16-bit glyph number and a 16-bit advance. The casts keep
            // the bit pattern of negative values.
            plat::put_be16(&m_m[entries + 4 * k], u16(g.glyphs[k].first));
            plat::put_be16(&m_m[entries + 4 * k + 2], u16(g.glyphs[k].second));
          }
          Put(sr + kStaticRecGlyphCount, u32(g.glyphs.size()));
          Put(sr + kStaticRecGlyphs, entries);
        }
        break;
      }
      default: break;
    }
  }
  const u32 imps = imports.empty() ? 0 : Alloc(u32(imports.size()) * kImportSize);
  for (size_t i = 0; i < imports.size(); ++i) {
    const u32 imp = imps + u32(i) * kImportSize;
    Put(imp + kImportFile, Text(imports[i].second->file));
    Put(imp + kImportName, Text(imports[i].second->symbol));
    Put(imp + kImportIndex, imports[i].first);
  }
  Put(root + kRootImportCount, u32(imports.size()));
  Put(root + kRootImports, imps);
  // Exports are looked up through Idx like other names, so an unknown one sets m_failed, and the
  // test for it has to come after this loop.
  const u32 exps = m_s.exports.empty() ? 0 : Alloc(u32(m_s.exports.size()) * kExportSize);
  for (size_t i = 0; i < m_s.exports.size(); ++i) {
    Put(exps + u32(i) * kExportSize + kExportName, Text(m_s.exports[i].second));
    Put(exps + u32(i) * kExportSize + kExportIndex, Idx(m_s.exports[i].first));
  }
  Put(root + kRootExportCount, u32(m_s.exports.size()));
  Put(root + kRootExports, exps);
  // A request for no bytes just pads the end of the movie data to a multiple of four, since the
  // last thing written may be a text.
  Alloc(0);
  if (m_failed) {
    if (error) *error = m_error;
    return false;
  }
  // The constant table: header, items, then the item texts.
  std::vector<u8>& c = out->constants;
  // Header and items get their full size first and texts are appended behind them, so the item
  // offsets below stay fixed while the table grows.
  c.assign(kConstHeaderSize + m_consts.size() * kConstItemSize, 0);
  plat::put_be32(&c[kConstRoot], root);
  plat::put_be32(&c[kConstItems], kConstHeaderSize);
  // Separate from m_texts because these offsets count from the start of the constant table, not of
  // the movie data. Equal texts again share one copy.
  std::map<std::string, u32> texts;
  for (size_t i = 0; i < m_consts.size(); ++i) {
    const Const& k = m_consts[i];
    // Most kinds store their value as it is. A text item has its value replaced by the offset of
    // its text in this table.
    u32 value = k.value;
    if (k.kind == 1) {
      auto it = texts.find(k.text);
      if (it == texts.end()) {
        value = u32(c.size());
        c.insert(c.end(), k.text.begin(), k.text.end());
        c.push_back(0);
        texts[k.text] = value;
      } else {
        value = it->second;
      }
    }
    plat::put_be32(&c[kConstHeaderSize + i * kConstItemSize], k.kind);
    plat::put_be32(&c[kConstHeaderSize + i * kConstItemSize + 4], value);
  }
  while (c.size() & 3) c.push_back(0);
  out->movie = std::move(m_m);
  return true;
}

}  // namespace

bool Compile(const std::string& source, Image* out, std::string* error) { return Compile(source, out, error, nullptr); }

// Runs the three stages: tokens, scene, image. An error in the first two leaves *out as it was.
// The image is reset just before writing, so after a Writer error it may already hold some assets
// but has no movie data or constants.
bool Compile(const std::string& source, Image* out, std::string* error, const std::string* baseDir) {
  std::vector<Token> t;
  if (!Tokenize(source, &t, error)) return false;
  Scene s;
  Reader r(t, baseDir);
  if (!r.Run(&s)) {
    if (error) *error = r.m_error;
    return false;
  }
  *out = Image();
  // The Writer keeps a reference to the scene, so s has to outlive it.
  Writer w(s);
  return w.Run(out, error);
}

bool WriteMovieFile(const Image& image, std::vector<u8>* out, std::string* error) {
  std::vector<resfile::Entry> e;
  e.push_back({"movie", image.movie, 0});
  e.push_back({"constants", image.constants, 0});
  // A count, then 8 bytes of id and type for each asset: two assets take 4 + 16 = 20 bytes. Row i
  // describes resource 3 + i, so this loop and the one that appends the asset data must use the
  // same order.
  std::vector<u8> table(4 + image.assets.size() * 8);
  plat::put_be32(&table[0], u32(image.assets.size()));
  for (size_t i = 0; i < image.assets.size(); ++i) {
    plat::put_be32(&table[4 + i * 8], image.assets[i].id);
    plat::put_be32(&table[8 + i * 8], image.assets[i].type);
  }
  e.push_back({"assets", table, 0});
  for (size_t i = 0; i < image.assets.size(); ++i) e.push_back({"asset" + std::to_string(i), image.assets[i].data, 0});
  resfile::Options opt;
  opt.Compress = false;
  return resfile::Build(e, opt, *out, error);
}

}  // namespace vmvc
