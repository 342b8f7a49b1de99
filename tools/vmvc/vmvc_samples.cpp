// Sample scenes: every character type, every frame control and every opcode.
// The tests compile them and the fuzz targets start from them.
#include <filesystem>
#include <fstream>

#include "vmvc/vmvc.h"

namespace vmvc {

namespace {
// Every opcode with an entry, in one stream that the validator accepts.
const char kEveryOpcode[] = R"(
  NextFrame; PrevFrame; Play; Stop; ToggleQuality; StopSounds
  Add; Subtract; Multiply; Divide; Equals; LessThan; And; Or; Not
  StringEquals; StringLength; SubString; Pop; ToInteger; GetVariable; SetVariable
  SetTarget2; StringAdd; GetProperty; SetProperty; CloneSprite; RemoveSprite; Trace
  StartDragMovie; StopDragMovie; StringLessThan; Random; MBLength; Ord; Chr; GetTimer
  MBSubString; MBOrd; MBChr; Delete; Delete2; DefineLocal; CallFunction; Return; Modulo
  NewObject; DefineLocal2; InitArray; InitObject; TypeOf; TargetPath; Enumerate; Add2
  LessThan2; Equals2; ToNumber; ToString; PushDuplicate; StackSwap; GetMember; SetMember
  Increment; Decrement; CallMethod; NewMethod; Enumerate2; PushThis; PushGlobal; Push0; Push1
  CallFuncAndPop; CallFuncSetVar; CallMethodPop; CallMethodSetVar; BitAnd; BitOr; BitXor
  BitLShift; BitRShift; BitURShift; StrictEquals; Greater; PushThisVariable; PushGlobalVariable
  PushZeroSetVar; PushTrue; PushFalse; PushNULL; PushUndefined
  GotoFrame 2; GetUrl "url" "_level1"; StoreRegister 3; DefineDictionary "a" "b"
  WaitForFrame; SetTarget "/menu"; GotoLabel "start"; With done
  Push "x" 1 2.5 true false undefined r1 d0
  BranchAlways next
  next:
  GetUrl2
  DefineFunction "f" "a" "b" {
    Push "a"; GetVariable
    BranchIfTrue out
    Push 0
    out:
    Return
  }
  BranchIfTrue done; CallFrame; GotoFrame2 1
  PushString "s"; PushStringDictByte 0; PushStringDictWord 1; PushStringGetVar "v"
  PushStringGetMember "m"; PushStringSetVar "w"; PushStringSetMember "n"
  StringDictByteGetVar 0; StringDictByteGetMember 1; DictCallFuncPop 0; DictCallFuncSetVar 1
  DictCallMethodPop 0; DictCallMethodSetVar 1; PushFloat 1.5; PushByte -3; PushWord 300
  PushDWord 70000; BranchIfFalse done
  done:
)";
}  // namespace

const std::vector<std::string>& SampleScenes() {
  static const std::vector<std::string> kScenes = {
      // A menu: shapes, a text field, a font with glyphs, buttons with
      // sounds, a static text, a morph, an image, labels, exports.
      R"(movie "tests/menu"
rate 30
shape box rect 0 0 160 40 fill #3060C0
shape glow ellipse 80 20 90 30 fill #803060C0
shape arrow polygon 0 0 20 10 0 20 5 10 fill #FFFFFF
shape g0 rect 0 0 10 10
shape g1 polygon 0 0 10 0 5 10
font body "Body" glyphs g0 g1
text caption box 0 0 400 30 font body height 18 center var "caption" init "Pick one"
statictext title box 0 0 200 40 { run body height 24 at 10 30 color #FFFFFFFF glyphs 0:240 1:200 0:220 }
sound click
image logo
morph swell box glow
button item {
  record up box; record over+down glow scale 1.1; record hit box
  action 8 { Push "caption" "pressed"; SetVariable }
  action 2 { PushString "over"; Trace }
  sound 2 click
}
sprite blink {
  frame { place arrow depth 1 at 4 4; label "on" }
  frame { remove 1; actions { Push "n" 0; SetVariable; Stop } }
}
frame {
  background #202030
  place item depth 1 name "item0" at 40 60
  place caption depth 2 at 120 380
  place blink depth 3 name "blink" clip { event 1 { Push "loaded" true; SetVariable } event 512 key 13 { Play } }
  place title depth 4 color 1 1 1 0.5
  label "start"
  actions { Push "caption" "Pick one"; SetVariable; Stop }
  startsound click
  init blink { Push "ready" 1; SetVariable }
}
frame { move depth 1 at 40 80; nothing; actions { GotoFrame 0; Play } }
export item "MenuItem"
export click "Click"
)",
      // Every opcode, in frame actions and in a button.
      std::string("movie \"tests/opcodes\"\nms 16\nshape b rect 0 0 8 8\nbutton k { record up+hit b; action 1 {") +
          kEveryOpcode + "} }\nframe { place k depth 0; actions {" + kEveryOpcode + "} }\n",
      // A movie that imports from the first one.
      R"(movie "tests/hud"
rate 60
import menuItem from "tests/menu" symbol "MenuItem"
import missing from "tests/menu" symbol "NoSuchExport"
shape bar rect 0 0 300 12 fill #C0FF8000
button wrap { record up+hit menuItem; record down bar }
frame { place wrap depth 1; place bar depth 2 at 10 10; actions { Push "hud" 1; SetVariable } }
)",
      // Custom controls of both kinds the host draws: a picture slot and a video.
      R"(movie "tests/controls"
ms 33
shape frame rect 0 0 128 64 fill #FFFFFF
control picture "fenraImage" frame { _nID 0; _nLib 4; _nItem 2 }
control video "fenraFmv" frame
frame {
  place picture depth 1 name "picture" at 10 10
  place video depth 2 name "video" at 10 90
  actions { GetUrl "FSCommand:fenraImage" "init"; Push "picture._nItem" 3; SetVariable }
}
)",
  };
  return kScenes;
}

const std::vector<std::string>& StageScenes() {
  static const std::vector<std::string> kScenes = {
      // Timelines: a clip that walks a shape across three frames, a root of
      // two frames that places and removes, frame actions and clip events.
      R"(movie "stage/timeline"
ms 33
shape dot rect 0 0 8 8 fill #FFFFFF
shape bar rect 0 0 100 4 fill #3060C0
sprite walker {
  frame { place dot depth 1 at 0 0 }
  frame { move depth 1 at 10 0 }
  frame { move depth 1 at 20 0; actions { Push "steps" 3; SetVariable } }
}
frame {
  background #202030
  place walker depth 1 name "walker" at 50 50 clip { event 1 { Push "loaded" 1; SetVariable } }
  place bar depth 2 at 0 100
  actions { Push "frame" 0; SetVariable }
}
frame { remove 2; place dot depth 3 at 5 5 color 1 0 0 1; actions { Push "frame" 1; SetVariable } }
)",
      // Masks and nesting: a mask over two depths, a scaled and tinted clip
      // inside another.
      R"(movie "stage/masks"
ms 20
shape cover rect 0 0 64 64
shape tile rect 0 0 16 16 fill #80FF8000
sprite inner { frame { place tile depth 1 at 2 2 color 1 1 1 0.5 } }
sprite outer { frame { place inner depth 1 scale 2 } frame { place inner depth 2 at 30 0 } }
frame {
  place cover depth 1 clipdepth 3
  place tile depth 2 at 4 4
  place outer depth 3 name "outer" at 8 8
  place tile depth 4 at 40 40
}
)",
  };
  return kScenes;
}

bool WriteSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path img = fs::path(dir) / "fuzz_vmv_image", src = fs::path(dir) / "fuzz_vmvc";
  fs::create_directories(img, ec);
  fs::create_directories(src, ec);
  int n = 0;
  for (const std::string& s : SampleScenes()) {
    Image image;
    if (!Compile(s, &image, nullptr)) return false;
    // Seed layout: u32 movie size (big-endian), movie data, constant table.
    std::vector<u8> seed(4);
    const u32 size = u32(image.movie.size());
    seed[0] = u8(size >> 24), seed[1] = u8(size >> 16), seed[2] = u8(size >> 8), seed[3] = u8(size);
    seed.insert(seed.end(), image.movie.begin(), image.movie.end());
    seed.insert(seed.end(), image.constants.begin(), image.constants.end());
    std::ofstream(img / ("scene" + std::to_string(n)), std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    std::ofstream(src / ("scene" + std::to_string(n) + ".vmv")) << s;
    ++n;
  }
  return true;
}

}  // namespace vmvc
