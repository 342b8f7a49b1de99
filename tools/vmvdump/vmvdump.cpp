// The image listing.
#include "vmvdump/vmvdump.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxValidate.h"
#include "vmvc/vmvc.h"

using namespace ivoximg;

namespace vmvdump {
namespace {
// Validates a movie image with its constants and then writes its contents as text. Dump hands both
// to a Lister, whose Run prints the header, imports and exports and then each character; nested
// timelines go through Movie frame by frame, and scripts through Stream, which disassembles them.
// Everything is appended to the caller's one output string. Links are byte offsets into the movie
// image that the Lister follows without bounds checks of its own, so validation has to come first.
void* Alloc(u32 n) { return std::malloc(n ? n : 1); }
void Free(void* p, u32) { std::free(p); }

// Only borrows the images and the output string; they must outlive it.
struct Lister {
  const u8* m;
  u32 ms;
  const u8* c;
  u32 cs;
  std::string& out;

  u32 At(u32 off) const { return W(m + off); }
  float F(u32 off) const { return plat::bef32(m + off); }
  std::string Text(u32 off) const {
    // Offset 0 stands for an absent text. Any other is read up to its zero byte.
    if (!off) return "none";
    std::string t("\"");
    t.append(reinterpret_cast<const char*>(m + off)).append("\"");
    return t;
  }
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // One call adds at most 511 characters; script listings, which can be longer, are appended to
    // out directly by Stream.
    char b[512];
    va_list a;
    va_start(a, format);
    std::vsnprintf(b, sizeof b, format, a);
    va_end(a);
    out += b;
  }
  void Stream(const char* indent, u32 off) {
    // The length passed is the room up to the end of the image, not the size of the script.
    const std::string d = vmvc::Disassemble(m + off, ms - off, m, ms, c, cs);
    size_t i = 0;
    while (i < d.size()) {
      const size_t j = d.find('\n', i);
      out += indent + d.substr(i, j - i) + "\n";
      i = j + 1;
    }
  }
  // Takes the offset of the timeline part inside a record, not of the record itself.
  void Movie(u32 movie, const char* indent) {
    const u32 n = At(movie + kMovieFrameCount), frames = At(movie + kMovieFrames);
    for (u32 f = 0; f < n; ++f) {
      // A frame entry holds a count and the offset of an array, whose elements are in turn offsets
      // of control records. The first word of each record is its type.
      const u32 nc = At(frames + f * kFrameSize), ctls = At(frames + f * kFrameSize + 4);
      Line("%sframe %u (%u controls)\n", indent, f, nc);
      for (u32 k = 0; k < nc; ++k) {
        const u32 ctl = At(ctls + 4 * k);
        const std::string in = std::string(indent) + "    ";
        switch (At(ctl)) {
          case kCtlAction:
            Line("%s  actions\n", indent);
            Stream(in.c_str(), At(ctl + 4));
            break;
          case kCtlLabel: Line("%s  label %s\n", indent, Text(At(ctl + 4)).c_str()); break;
          case kCtlPlace: {
            // The flags tell whether character, matrix and colour are present. Ratio, name and
            // clip depth are judged by their values instead: a ratio of 0, a name offset of 0 or a
            // negative clip depth prints nothing.
            const u32 flags = At(ctl + kPlaceFlags);
            Line("%s  place flags 0x%x depth %u", indent, flags, At(ctl + kPlaceDepth));
            if (flags & kPlaceHasChar) Line(" character %u", At(ctl + kPlaceChar));
            if (flags & kPlaceHasMatrix)
              Line(" matrix %g %g %g %g %g %g", F(ctl + 16), F(ctl + 20), F(ctl + 24), F(ctl + 28), F(ctl + 32),
                   F(ctl + 36));
            if (flags & kPlaceHasColour) {
              // Four bytes to multiply by, then four to add.
              const u8* k = m + ctl + kPlaceColour;
              Line(" colour * #%02X%02X%02X%02X + #%02X%02X%02X%02X", k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
            }
            if (F(ctl + kPlaceRatio) != 0) Line(" ratio %g", F(ctl + kPlaceRatio));
            if (At(ctl + kPlaceName)) Line(" name %s", Text(At(ctl + kPlaceName)).c_str());
            if (s32(At(ctl + kPlaceClipDepth)) >= 0) Line(" clip depth %d", s32(At(ctl + kPlaceClipDepth)));
            Line("\n");
            if (const u32 clip = At(ctl + kPlaceClipActions)) {
              for (u32 i = 0, ne = At(clip); i < ne; ++i) {
                // Each entry holds the event bits, a key and the offset of its script.
                const u32 e = At(clip + 4) + i * kClipEntrySize;
                Line("%s    clip event 0x%x key %u\n", indent, At(e), At(e + 4));
                Stream((in + "  ").c_str(), At(e + 8));
              }
            }
            break;
          }
          case kCtlRemove: Line("%s  remove depth %u\n", indent, At(ctl + 4)); break;
          case kCtlBackground: Line("%s  background #%08X\n", indent, At(ctl + 4)); break;
          case kCtlSound: Line("%s  start sound %u\n", indent, At(ctl + 4)); break;
          case kCtlNone: Line("%s  (no effect)\n", indent); break;
          case kCtlInitActions:
            Line("%s  init actions of %d\n", indent, s32(At(ctl + 4)));
            Stream(in.c_str(), At(ctl + 8));
            break;
          default: break;
        }
      }
    }
  }
  void Run() {
    // The root offset is stored in the constants image but points into the movie image, as do the
    // tables reached from it.
    const u32 root = W(c + kConstRoot);
    const u32 n = At(root + kRootCharCount), table = At(root + kRootCharTable);
    // The number of constants is not read from a field here but worked out from the space between
    // the first item and the end of the constants image.
    Line("movie: %u characters, %u frames, frame %u ms, %u constants\n", n, At(root + kMovie), At(root + kRootFrameMs),
         (cs - W(c + kConstItems)) / kConstItemSize);
    for (u32 i = 0, ni = At(root + kRootImportCount); i < ni; ++i) {
      const u32 imp = At(root + kRootImports) + i * kImportSize;
      Line("import %u: %s from %s\n", At(imp + 8), Text(At(imp + 4)).c_str(), Text(At(imp)).c_str());
    }
    for (u32 i = 0, ne = At(root + kRootExportCount); i < ne; ++i) {
      const u32 e = At(root + kRootExports) + i * kExportSize;
      Line("export %u: %s\n", At(e + 4), Text(At(e)).c_str());
    }
    static const char* const kNames[] = {"?",     "shape", "edit text", "font",  "button",     "sprite",
                                         "sound", "image", "morph",     "movie", "static text"};
    for (u32 i = 0; i < n; ++i) {
      // The position in the table is the character's number, so empty slots are listed too, to
      // keep the numbering visible.
      const u32 rec = At(table + 4 * i);
      if (!rec) {
        Line("character %u: (import slot or empty)\n", i);
        continue;
      }
      const u32 t = At(rec);
      // The type indexes kNames directly, so the order of the names must follow the type values.
      Line("character %u: %s", i, kNames[t]);
      switch (t) {
        case kShape:
        case kStaticText:
          Line(" bounds %g %g %g %g", F(rec + 8), F(rec + 12), F(rec + 16), F(rec + 20));
          if (t == kStaticText) Line(" runs %u", At(rec + kStaticRecordCount));
          break;
        case kEditText:
          Line(" box %g %g %g %g font %d var %s text %s", F(rec + 8), F(rec + 12), F(rec + 16), F(rec + 20),
               s32(At(rec + kTextFont)), Text(At(rec + kTextVariable)).c_str(), Text(At(rec + kTextInitial)).c_str());
          break;
        case kFont: Line(" %s, %u glyphs", Text(At(rec + kFontName)).c_str(), At(rec + kFontGlyphCount)); break;
        case kMorph: Line(" %u -> %u", At(rec + 8), At(rec + 12)); break;
        default: break;
      }
      Line("\n");
      if (t == kButton) {
        for (u32 r = 0, nr = At(rec + kButtonRecordCount); r < nr; ++r) {
          const u32 br = At(rec + kButtonRecords) + r * kButtonRecordSize;
          Line("  record states 0x%x character %u\n", At(br), At(br + 4));
        }
        for (u32 a = 0, na = At(rec + kButtonActionCount); a < na; ++a) {
          const u32 ba = At(rec + kButtonActions) + a * kButtonActionSize;
          Line("  action on 0x%x\n", At(ba));
          Stream("    ", At(ba + 4));
        }
        // The sound table is optional, and within it a zero slot means no sound for that position.
        if (const u32 sounds = At(rec + kButtonSounds))
          for (u32 k = 0; k < kButtonSoundSlots; ++k)
            if (At(sounds + 4 * k)) Line("  sound %u character %u\n", k, At(sounds + 4 * k));
      } else if (t == kStaticText) {
        for (u32 r = 0, nr = At(rec + kStaticRecordCount); r < nr; ++r) {
          const u32 run = At(rec + kStaticRecords) + r * kStaticRecordSize;
          const u32 ng = At(run + kStaticRecGlyphCount), glyphs = At(run + kStaticRecGlyphs);
          Line("  run font %u, %u glyphs:", At(run + kStaticRecFont), ng);
          // Each glyph takes 4 bytes, two signed 16-bit values. The cast through s16 restores the
          // sign: the bytes FF FE read as 65534 and print as -2.
          for (u32 g = 0; g < ng; ++g)
            Line(" %d:%d", s32(s16(plat::be16(m + glyphs + 4 * g))), s32(s16(plat::be16(m + glyphs + 4 * g + 2))));
          Line("\n");
        }
      } else if (t == kSprite || t == kAnimation) {
        Movie(rec + kMovie, "  ");
      }
    }
  }
};
}  // namespace

bool Dump(const u8* movie, u32 movieSize, const u8* constants, u32 constantSize, std::string* out) {
  char why[200];
  if (!IvoxValidateImage(movie, movieSize, constants, constantSize, {Alloc, Free}, why, sizeof why)) {
    *out = why;
    return false;
  }
  // The Lister only appends, so old text must be cleared first. On refusal the same string holds
  // the reason.
  out->clear();
  Lister l{movie, movieSize, constants, constantSize, *out};
  l.Run();
  return true;
}

}  // namespace vmvdump
