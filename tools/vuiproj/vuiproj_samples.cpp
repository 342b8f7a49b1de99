// The sample disc's interface movies: the test movies, with the front end's.
#include <string>
#include <vector>

#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace vuiproj {

namespace {
// A script as assembler text for a scene's braces.
std::string Js(const std::string& script) {
  std::string assembly, error;
  if (!vmvc::CompileScript(script, &assembly, &error)) return "Stop // script error: " + error;
  return assembly;
}
// Asks for n image slots and keeps their ids in the array "ids" (an id
// reads once, right after its "init").
std::string Slots(int n) {
  std::string s = Js("var ids = new Array();");
  for (int i = 0; i < n; ++i) s += "\nGetUrl \"FSCommand:fenraImage\" \"init\"\n" + Js("ids.push(extern.fenraImageID);");
  return s + "\n";
}

std::string Menu() {
  std::string s = R"(movie "tests/menu"
ms 33
font body "Velo Sans"
shape up rect 0 0 120 40 fill #3060C0
shape over rect 0 0 120 40 fill #60A0F0
shape down rect 0 0 120 40 fill #F0C040
text caption box 0 0 400 30 font body height 20 center color #FFFFFFFF var "caption" init "Pick one"
)";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const std::string id = std::to_string(r) + std::to_string(c);
      s += "button b" + id + " { record up+hit up; record over over; record down down; action 1 { " +
           Js("_root.focus = \"row " + std::to_string(r) + " column " + std::to_string(c) + "\";") + " } }\n";
    }
  s += "frame {\n  background #202030\n";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const std::string id = std::to_string(r) + std::to_string(c);
      // Grid names (column, underscore, row) let directions move the focus.
      s += "  place b" + id + " depth " + std::to_string(1 + r * 3 + c) + " name \"item" + std::to_string(c) + "_" +
           std::to_string(r) + "\" at " +
           std::to_string(100 + c * 150) + " " + std::to_string(80 + r * 80) + "\n";
    }
  s += "  place caption depth 20 at 120 360\n  actions { " +
       // A screen that has come up lets the interface show its frames again
       // (the loading screen's end stopped them).
       Js("extern.Loading = \"0\";\n"
          "caption = \"Pick one\"; focus = \"none\";\n"
          "var chooser = new Object();\n"
          "chooser.onKeyDown = function() { if (Key.getCode() == 302) { _root.caption = \"Chosen \" + _root.focus; } };\n"
          "Key.addListener(chooser);\nstop();") +
       " }\n}\n";
  return s;
}

std::string Anim() {
  return R"(movie "tests/anim"
ms 33
shape sq rect -20 -20 20 20 fill #C0E03030
shape disc ellipse 0 0 30 30 fill #8030C0E0
shape cover rect 0 0 120 60
shape stripe rect 0 0 200 12 fill #FFF0F040
morph blend sq disc
sprite arm { frame { place sq depth 1 at 40 0 scale 0.5 color 1 1 1 0.75 } }
sprite wheel { frame { place arm depth 1; place arm depth 2 scale 1.5 } }
frame {
  background #183018
  place blend depth 1 at 100 100
  place cover depth 2 at 300 60 clipdepth 5
  place stripe depth 3 at 260 80
  place stripe depth 4 at 260 110 color 0.5 1 1 1
  place wheel depth 6 name "wheel" at 460 300 clip { event 2 { )" +
         Js("this._rotation = this._rotation + 6; this._xscale = 100 + (this._rotation % 40);") + R"( } }
  actions { Stop }
}
)";
}

std::string Logic() {
  // The bars are sprites: a script's writes to a shape are refused.
  return R"(movie "tests/logic"
ms 33
shape bar rect 0 -100 10 0 fill #E0C040
sprite column { frame { place bar depth 1 } }
frame {
  background #101030
  place column depth 1 name "bar0" at 100 400
  place column depth 2 name "bar1" at 140 400
  place column depth 3 name "bar2" at 180 400
  actions { )" +
         Js("var heights = new Array(20, 60, 100);\n"
            "var state = 0; var ticks = 0;\n"
            "function step() {\n"
            "  ticks = ticks + 1;\n"
            "  if (state == 0) { heights.push(heights.shift()); if (ticks % 3 == 0) { state = 1; } }\n"
            "  else { heights.reverse(); state = 0; }\n"
            "  bar0._yscale = heights[0]; bar1._yscale = heights[1]; bar2._yscale = heights[2];\n"
            "}\n"
            "setInterval(step, 100);\nstop();") +
         R"( }
}
)";
}
std::string MsgMovie() {
  // Every field kind to the game's test handler (module 2) and back, one
  // trace line per answer. Message 1 echoes what it got, 2 answers the count
  // of fields, 3 runs "_root.inner" (a second exchange inside the first)
  // before it answers.
  return R"(movie "tests/msg"
ms 33
frame {
  background #101010
  actions { )" +
         Js("function show(label, v) { trace(label + \": \" + typeof(v) + \" \" + v); }\n"
            "function inner() { Msg.start(2, 2); Msg.send(\"x\", 5); show(\"inner\", Msg.end(\"n\")); }\n"
            "Msg.start(2, 1);\n"
            "Msg.send(7, true, 2.5, \"caf\xC3\xA9\", 0.0, -2.9, 3);\n"
            "var r = Msg.end(\"i\", \"b\", \"f\", \"s\", \"z\", \"n\", \"t\", \"past\");\n"
            "show(\"int\", r.i); show(\"bool\", r.b); show(\"float\", r.f); show(\"text\", r.s);\n"
            "show(\"zero\", r.z); show(\"negative\", r.n); show(\"three\", r.t); show(\"past\", r.past);\n"
            "Msg.start(2, 1); Msg.send(0.5); show(\"half\", Msg.end(\"x\"));\n"
            "Msg.start(2, 2); Msg.send(1, undefined, 2); show(\"undefined stops\", Msg.end(\"x\"));\n"
            "Msg.start(2, 2); Msg.send(1, new Object(), 2); show(\"object skipped\", Msg.end(\"x\"));\n"
            "Msg.start(2, 2); Msg.send(); show(\"no end names\", Msg.end());\n"
            "Msg.start(2, 3); Msg.send(\"outer\"); var o = Msg.end(\"a\", \"b\");\n"
            "show(\"outer a\", o.a); show(\"outer b\", o.b);\n"
            "Msg.start(10, 1); Msg.send(1); show(\"unknown\", Msg.end(\"x\"));\n"
            "Msg.start(); Msg.send(1); show(\"no group\", Msg.end(\"x\"));\n"
            "stop();") +
         R"( }
}
)";
}
// Pictures chosen at run time: four image slots over the front end's
// libraries (track pictures, sponsor logos, driver numbers, merchandise),
// each fading in over 8 frames; every half second each shows its next item.
std::string Images() {
  return R"(movie "tests/images"
ms 33
shape wide rect 0 0 256 128 fill #FFFFFF
shape square rect 0 0 128 128 fill #FFFFFF
control track "fenraImage" wide { _nLib 4; _nItem 0 }
control sponsor "fenraImage" wide { _nLib 5; _nItem 1 }
control number "fenraImage" square { _nLib 1; _nItem 1 }
control merch "fenraImage" square { _nLib 16; _nItem 0 }
frame {
  background #102030
  place track depth 1 name "pic0" at 150 60
  place sponsor depth 2 name "pic1" at 450 60
  place number depth 3 name "pic2" at 150 240
  place merch depth 4 name "pic3" at 450 240
  actions { )" +
         Slots(4) +
         // A screen that has come up lets the interface show its frames.
         Js("extern.Loading = \"0\";\n"
            "var pics = new Array(pic0, pic1, pic2, pic3);\n"
            "var tracks = new Array(0, 1, 2, 39, 40, 41);\n"
            "var step = 0;\n"
            "for (var i = 0; i < 4; i++) {\n"
            "  pics[i]._nID = ids[i];\n"
            "  extern.fenraImageID = ids[i]; extern.fenraImageFadeFrames = 8;\n"
            "}\n"
            "function next() {\n"
            "  step = step + 1;\n"
            "  pic0._nItem = tracks[step % 6];\n"
            "  pic1._nItem = 1 + step % 40;\n"
            "  pic2._nItem = 1 + (step * 7) % 99;\n"
            "  pic3._nItem = step % 8;\n"
            "}\n"
            "setInterval(next, 500);\nstop();") +
         R"( }
}
)";
}
// A video over the front end's video library: the one with sound first,
// chained to the loop, which loops once it is the current one.
std::string Video() {
  return R"(movie "tests/video"
ms 33
shape screen rect 0 0 320 240 fill #FFFFFF
control player "fenraFmv" screen
frame {
  background #000000
  place player depth 1 name "player" at 267 120
  actions { )" +
         Js("extern.Loading = \"0\";\n"
            "extern.fenraFmvItem = 2; extern.fenraFmvNextItem = 0;\n"
            "extern.fenraFmvVtxId = 0; extern.fenraFmvU = 0; extern.fenraFmvV = 0;\n"
            "extern.fenraFmvVtxId = 1; extern.fenraFmvU = 1; extern.fenraFmvV = 0;\n"
            "extern.fenraFmvVtxId = 2; extern.fenraFmvU = 0; extern.fenraFmvV = 1;\n"
            "extern.fenraFmvVtxId = 3; extern.fenraFmvU = 1; extern.fenraFmvV = 1;\n") +
         "GetUrl \"FSCommand:fenraFmv\" \"play\"\n" +
         Js("var looping = 0;\n"
            "function watch() {\n"
            "  if (looping == 0 && extern.fenraFmvHasNext == \"0\") { extern.fenraFmvLoop = 1; looping = 1; trace(\"video looping\"); }\n"
            "}\n"
            "setInterval(watch, 100);\nstop();") +
         R"( }
}
)";
}
}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> SampleGroups() {
  auto groups = FrontEndGroups();
  groups.insert(groups.begin() + 1, {"UITESTS.DAT", {Menu(), Anim(), Logic(), MsgMovie(), Images(), Video()}});
  for (auto& g : InGameGroups()) groups.push_back(g);
  return groups;
}

}  // namespace vuiproj
