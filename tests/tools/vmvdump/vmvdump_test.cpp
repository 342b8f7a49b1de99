// vmvdump: the listing of a compiled movie, read from the image and from the
// movie file, and the refusal of damaged images.
#include <gtest/gtest.h>

#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "ui/runtime/IvoxImage.h"
#include "vmvc/vmvc.h"
#include "vmvdump/vmvdump.h"

using namespace ivoximg;

namespace {

// Every character type, every frame control, place fields, clip events,
// a function with a branch over it, imports and exports.
const char kScene[] = R"(movie "tests/dump"
ms 40
import far from "tests/other" symbol "Far"
shape sq rect 0 0 10 10 fill #FF0000
shape dot ellipse 5 5 5 5
font f "Body" glyphs sq dot
text field box 0 0 100 20 font f height 12 var "score" init "0"
statictext st box 0 0 50 10 { run f height 10 at 0 8 color #FFFFFFFF glyphs 1:7 0:9 }
sound beep
image pic
morph grow sq dot
button b {
  record up+hit sq; record over dot
  action 8 { Push "hits" 1; SetVariable }
  sound 0 beep
}
sprite spin {
  frame { place sq depth 1 scale 2 }
  frame { remove 1; nothing }
}
frame {
  background #102030
  place b depth 1 name "button" at 5 6
  place grow depth 2 ratio 0.25 color 1 0.5 1 1 add 0 0 0.5 0
  place sq depth 3 clipdepth 5
  place spin depth 4 clip { event 4 { Stop } }
  label "top"
  startsound beep
  init spin { PushTrue; Pop }
  actions { DefineFunction "twice" "x" { Push "x"; GetVariable; PushDuplicate; Add2; Return }; BranchAlways end; Push 2.5 r2; end: Stop }
}
frame { move depth 1 at 7 8; actions { GotoLabel "top" } }
export b "Btn"
export beep "Beep"
)";

// Characters are numbered in order of definition after the movie itself, with the import taking 1,
// so sq is 2 and spin 11. Place flags add up: 0x26 is character 2, matrix 4 and name 0x20; the
// move in frame 1 is 0x5, with 1 for the move. Ratio and clip depth show no flag. Numbers before
// instructions are byte offsets: the function header ends at 28 and its 16-byte body at 44, where
// the branch to 64 begins. The End lines are added by the compiler, not written in the scene.
const char kListing[] = R"(movie: 12 characters, 2 frames, frame 40 ms, 6 constants
import 1: "Far" from "tests/other"
export 10: "Btn"
export 7: "Beep"
character 0: movie
  frame 0 (9 controls)
    background #FF102030
    place flags 0x26 depth 1 character 10 matrix 1 0 0 1 5 6 name "button"
    place flags 0xa depth 2 character 9 colour * #FFFF80FF + #00000080 ratio 0.25
    place flags 0x2 depth 3 character 2 clip depth 5
    place flags 0x82 depth 4 character 11
      clip event 0x4 key 0
            0  Stop
            1  End
    label "top"
    start sound 7
    init actions of 11
          0  PushTrue
          1  Pop
          2  End
    actions
          0  DefineFunction "twice" "x" (16 bytes)
         28  Push "x"
         40  GetVariable
         41  PushDuplicate
         42  Add2
         43  Return
         44  BranchAlways ->64
         52  Push 2.5f r2
         64  Stop
         65  End
  frame 1 (2 controls)
    place flags 0x5 depth 1 matrix 1 0 0 1 7 8
    actions
          0  GotoLabel "top"
          8  End
character 1: (import slot or empty)
character 2: shape bounds 0 0 10 10
character 3: shape bounds 0 0 10 10
character 4: font "Body", 2 glyphs
character 5: edit text box 0 0 100 20 font 4 var "score" text "0"
character 6: static text bounds 0 0 50 10 runs 1
  run font 4, 2 glyphs: 1:7 0:9
character 7: sound
character 8: image
character 9: morph 2 -> 3
character 10: button
  record states 0x9 character 2
  record states 0x2 character 3
  action on 0x8
        0  Push "hits" 1
       12  SetVariable
       13  End
  sound 0 character 7
character 11: sprite
  frame 0 (1 controls)
    place flags 0x6 depth 1 character 2 matrix 2 0 0 2 0 0
  frame 1 (2 controls)
    remove depth 1
    (no effect)
)";

vmvc::Image Compile(const std::string& scene) {
  vmvc::Image img;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this function
  // has to return the image.
  EXPECT_TRUE(vmvc::Compile(scene, &img, &error)) << error;
  return img;
}

// out receives the listing on success and the reason on a refusal.
bool Dump(const vmvc::Image& img, std::string* out) {
  return vmvdump::Dump(img.movie.data(), u32(img.movie.size()), img.constants.data(), u32(img.constants.size()), out);
}

}  // namespace

TEST(Vmvdump, ListsEveryCharacterFrameControlAndStreamOfACompiledMovie) {
  const vmvc::Image img = Compile(kScene);
  std::string text;
  ASSERT_TRUE(Dump(img, &text)) << text;
  // The whole text is compared, so a change to numbering, instruction sizes or wording in the
  // compiler or the dump needs the same change in kListing.
  EXPECT_EQ(text, kListing);
}

TEST(Vmvdump, TheMovieFileListsAsItsImage) {
  const vmvc::Image img = Compile(kScene);
  std::vector<u8> file, movie, constants;
  std::string error;
  ASSERT_TRUE(vmvc::WriteMovieFile(img, &file, &error)) << error;
  ASSERT_TRUE(resfile::Extract(file, 0, movie));
  // Entry 0 holds the movie and entry 1 its constants; the dump needs both, since pushed values
  // are listed from the constant table.
  ASSERT_TRUE(resfile::Extract(file, 1, constants));
  std::string text;
  ASSERT_TRUE(vmvdump::Dump(movie.data(), u32(movie.size()), constants.data(), u32(constants.size()), &text)) << text;
  EXPECT_EQ(text, kListing);
}

// A damaged image is not listed: the answer is the validator's reason.
TEST(Vmvdump, RefusesDamagedImagesWithTheValidatorsReason) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*damage)(vmvc::Image&);
    const char* reason;
  };
  static const Case kCases[] = {
      {"unknown opcode",
       [](vmvc::Image& img) {
         // The root's second frame: GotoLabel becomes 0x01.
         const u32 root = plat::be32(&img.constants[kConstRoot]);
         // The constant table gives the root's offset in the movie image. The pointers inside the
         // image are big-endian offsets from its start as well, so each step reads one and indexes
         // the image with it.
         const u32 frames = plat::be32(&img.movie[root + kMovie + kMovieFrames]);
         // Adding one kFrameSize skips frame 0 and lands on the second frame.
         const u32 ctls = plat::be32(&img.movie[frames + kFrameSize + kFrameControls]);
         // Control pointers are four bytes each, so +4 picks the second control: the actions,
         // which follow the move.
         const u32 ctl = plat::be32(&img.movie[ctls + 4]);
         // The first byte of the action stream is the opcode of GotoLabel, the instruction at
         // offset 0.
         img.movie[plat::be32(&img.movie[ctl + kCtlStream])] = 0x01;
       },
       "opcode 0x01"},
      {"short constant table", [](vmvc::Image& img) { img.constants.resize(8); }, "constant table of 8 bytes"},
      {"frame duration 0",
       [](vmvc::Image& img) {
         // The scene asks for 40 ms; only this field is overwritten, so the refusal can come from
         // nothing else.
         plat::put_be32(&img.movie[plat::be32(&img.constants[kConstRoot]) + kRootFrameMs], 0);
       },
       "frame duration 0"},
  };
  for (const Case& c : kCases) {
    // Compiled anew for each case, so one case's damage does not carry over into the next.
    vmvc::Image img = Compile(kScene);
    c.damage(img);
    // The string is not empty at the start: the reason has to arrive even when the caller passes
    // in old text.
    std::string text = "left over";
    EXPECT_FALSE(Dump(img, &text)) << c.what;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
  }
}
