// The front end's movies: the boot loader with the listener popup, the
// front-end root (one source, five names) with its screen stack, shared
// components and screens, the credits roll, the demo's attract overlay and
// the UI transition.
#include <string>
#include <vector>

#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"
#include "vuiproj/vuiproj_createacar.h"
#include "vuiproj/vuiproj_createadriver.h"

namespace vuiproj {

std::string Js(const std::string& script) {
  std::string assembly, error;
  // A script that does not translate leaves an instruction the assembler
  // refuses, so the movie's build fails with the reason.
  if (!vmvc::CompileScript(script, &assembly, &error)) return "ScriptError \"" + error + "\"";
  return assembly;
}

namespace {

// ---- shared components ----------------------------------------------------------------------
// Fonts: the sample disc's body font at 20 and its outline font at 24.
constexpr const char* kFonts = "font body \"Velo Sans\"\nfont title \"Velo Sans Outline\"\n";

// The yes/no popup the listener shows: a panel, a title, a text and up to
// three buttons with a focus bar. Characters only; PopupPlace places them.
std::string PopupCharacters() {
  std::string s =
      // Scripts move and hide sprites only, so each shape has one.
      "shape popPanelShape rect 0 0 520 220 fill #FF182840\n"
      "shape popEdgeShape rect 0 0 520 4 fill #F0C040\n"
      "shape popFocusShape rect 0 0 160 30 fill #3060C0\n"
      "sprite popPanel { frame { place popPanelShape depth 1 } }\n"
      "sprite popEdge { frame { place popEdgeShape depth 1 } }\n"
      "sprite popFocus { frame { place popFocusShape depth 1 } }\n"
      "text popTitleText box 0 0 500 32 font title height 24 center color #FFF0C040 var \"popTitle\" init \"\"\n"
      "text popBodyText box 0 0 500 90 font body height 20 center multiline wordwrap color #FFF0F0F0 var "
      "\"popText\" init \"\"\n";
  for (int i = 0; i < 3; ++i)
    s += "text popButton" + std::to_string(i) + " box 0 0 160 30 font body height 20 center color #FFFFFFFF var \"popB" +
         std::to_string(i) + "\" init \"\"\n";
  return s;
}
std::string PopupPlace(int depth) {
  const auto d = [&](int k) { return " depth " + std::to_string(depth + k); };
  std::string s = "  place popPanel" + d(0) + " name \"popPanel\" at 167 130\n" + "  place popEdge" + d(1) +
                  " name \"popEdge\" at 167 130\n" + "  place popFocus" + d(2) + " name \"popFocus\" at 177 310\n" +
                  "  place popTitleText" + d(3) + " name \"popTitleField\" at 177 142\n" + "  place popBodyText" +
                  d(4) + " name \"popBodyField\" at 177 184\n";
  for (int i = 0; i < 3; ++i)
    s += "  place popButton" + std::to_string(i) + d(5 + i) + " name \"popButtonField" + std::to_string(i) + "\" at " +
         std::to_string(177 + i * 170) + " 310\n";
  return s;
}
// The popup's script: the host calls _global.ListenerShow and
// _global.ListenerShutdown; a press answers the shown popup by button
// number on the listener's channel.
// The popup's script: the host calls _global.ListenerShow and
// _global.ListenerShutdown (outside any timeline, so they reach the stage
// through _global.popRoot); a press answers the shown popup by button
// number on the listener's channel.
const char* kPopupScript =
    "_global.popRoot = this;\n"
    // Texts need no hiding: a closed popup's texts are empty.
    "_global.popupVisible = function(on) {\n"
    "  var r = _global.popRoot;\n"
    "  r.popPanel._visible = on; r.popEdge._visible = on;\n"
    "  r.popFocus._visible = on && r.popCount > 0;\n"
    "  if (!on) { r.popTitle = \" \"; r.popText = \" \"; r.popB0 = \" \"; r.popB1 = \" \"; r.popB2 = \" \"; }\n"
    "};\n"
    "_global.popupFocus = function() { var r = _global.popRoot; r.popFocus._x = 177 + r.popAt * 170; };\n"
    "_global.ListenerShow = function(title, text, buttons, needsReply) {\n"
    "  var r = _global.popRoot;\n"
    "  var list = new Array();\n"
    "  if (buttons.length > 0) { list = buttons.split(\"|\"); }\n"
    "  var names = new Array();\n"
    "  for (var i = 0; i < list.length; i++) {\n"
    "    var b = list[i];\n"
    "    if (b.length > 0 && b.charAt(0) == \"^\") { b = b.substr(1); }\n"
    // The list starts with a separator: its empty first piece is no button.
    "    if (list[i].length > 0 || i > 0) { names.push(b); }\n"
    "  }\n"
    "  r.popTitle = title; r.popText = text;\n"
    "  r.popCount = names.length; if (r.popCount > 3) { r.popCount = 3; }\n"
    "  r.popB0 = names.length > 0 ? names[0] : \" \";\n"
    "  r.popB1 = names.length > 1 ? names[1] : \" \";\n"
    "  r.popB2 = names.length > 2 ? names[2] : \" \";\n"
    "  r.popAt = 0; r.popShown = true;\n"
    "  _global.popupFocus(); _global.popupVisible(true);\n"
    "};\n"
    "_global.ListenerShutdown = function() {\n"
    "  if (_global.popRoot.popShown) { trace(\"popup closed\"); }\n"
    "  _global.popRoot.popShown = false; _global.popupVisible(false);\n"
    "};\n"
    // Answers true when the popup took the key. Key codes: 37-40 the
    // directions, 301 START, 302 A, 304 B.
    "_global.popupKey = function(code) {\n"
    "  var r = _global.popRoot;\n"
    "  if (!r.popShown) { return false; }\n"
    "  if (code == 37 && r.popAt > 0) { r.popAt = r.popAt - 1; _global.popupFocus(); }\n"
    "  if (code == 39 && r.popAt < r.popCount - 1) { r.popAt = r.popAt + 1; _global.popupFocus(); }\n"
    "  if (code == 302 && r.popCount > 0) { Msg.start(16383, 1); Msg.send(r.popAt); Msg.end(); }\n"
    "  return true;\n"
    "};\n"
    "popShown = false; popCount = 0; popAt = 0; _global.popupVisible(false);\n";

// ---- boot loader --------------------------------------------------------------------------
std::string Boot() {
  const std::string spin =
      "spinner._rotation = spinner._rotation + 12;\n"
      "counter = counter + 1;\n"
      // A popup's question is all the player sees while it waits.
      "spinner._visible = !popShown; loadingField._visible = !popShown;\n"
      "loadingField._alpha = 40 + (counter % 30) * 2;\n"
      "label = \"Loading\";\n";
  return std::string("movie \"screens/boot/loaderboot\"\nms 33\n") + kFonts +
         "shape blade rect -5 -40 5 -14 fill #F0F0F0\n"
         "shape blade2 rect -5 14 5 40 fill #606070\n"
         "shape hub ellipse 0 0 8 8 fill #C04030\n"
         "sprite spinner { frame { place blade depth 1; place blade2 depth 2; place hub depth 3 } }\n"
         "text loading box 0 0 240 32 font body height 20 center color #FFF0F0F0 var \"label\" init \"Loading\"\n" +
         PopupCharacters() +
         "frame {\n"
         "  background #101018\n"
         "  place spinner depth 1 name \"spinner\" at 320 200\n"
         "  place loading depth 2 name \"loadingField\" at 200 270\n" +
         PopupPlace(10) + "  actions { " +
         // The root loops over two frames whose actions turn the spinner (no
         // enter-frame events). The first pass sets up the popup and starts
         // the boot's card check.
         Js("if (counter == undefined) {\n" + std::string(kPopupScript) +
            "  counter = 0;\n"
            "  var keys = new Object();\n"
            "  keys.onKeyDown = function() { _global.popupKey(Key.getCode()); };\n"
            "  Key.addListener(keys);\n"
            "  Msg.start(303, 0); Msg.send(); Msg.end();\n"
            "}\n" +
            spin) +
         " }\n}\nframe { actions { " + Js(spin) + " } }\n";
}

// The focus list: rows 0-8 of a list that scrolls, the bar under the
// focused row. Each movie sets listStage (its own timeline) and a
// focusMoved that shows what goes with the focused row.
const char* kListScript =
    "var focusAt = 0; var rowCount = 0; var listTop = 0; var allRows = new Array();\n"
    "function showRows(rows) {\n"
    "  allRows = rows; rowCount = rows.length;\n"
    "  if (focusAt >= rowCount) { focusAt = 0; }\n"
    "  showFocus();\n"
    "}\n"
    "function showFocus() {\n"
    "  if (focusAt < listTop) { listTop = focusAt; }\n"
    "  if (focusAt > listTop + 8) { listTop = focusAt - 8; }\n"
    "  if (listTop + 9 > rowCount) { listTop = rowCount > 9 ? rowCount - 9 : 0; }\n"
    "  for (var i = 0; i < 9; i++) { listStage[\"row\" + i] = listTop + i < rowCount ? allRows[listTop + i] : \" \"; }\n"
    "  focusBar._visible = rowCount > 0; focusBar._y = 96 + (focusAt - listTop) * 36;\n"
    "  focusMoved();\n"
    "}\n";

// The five settings screens, shared by the front end's options and the
// settings movie a race's pause menu loads: each row shows its value and A
// steps it. openSetting answers the screen an options row opens.
const char* kSettingsScript =
    "var settingNames = new Object();\n"
    "settingNames.display = true; settingNames.controller = true; settingNames.audio = true;\n"
    "settingNames.music = true; settingNames.assists = true;\n"
    "function addSettingScreens() {\n"
    "  screenTitle.display = \"Display\"; screenHelp.display = \"A Change   B Back\";\n"
    "  screenTitle.controller = \"Controller\"; screenHelp.controller = \"A Change   B Back\";\n"
    "  screenTitle.audio = \"Audio\"; screenHelp.audio = \"A Change   B Back\";\n"
    "  screenTitle.music = \"Music\"; screenHelp.music = \"A Change   B Back\";\n"
    "  screenTitle.assists = \"Assists\"; screenHelp.assists = \"A Change   B Back\";\n"
    "}\n"
    // One name answers the value itself.
    "function prop(handler, p) { Msg.start(handler, 0); Msg.send(p); return Msg.end(\"v\"); }\n"
    "function setProp(handler, p, v) { Msg.start(handler, 1); Msg.send(p, v); Msg.end(); }\n"
    "function settingRows(name) {\n"
    "  if (name == \"display\") { return displayRows(); }\n"
    "  if (name == \"controller\") { return controllerRows(); }\n"
    "  if (name == \"audio\") { return audioRows(); }\n"
    "  if (name == \"music\") { return musicRows(); }\n"
    "  return assistRows();\n"
    "}\n"
    "function openSetting(item) {\n"
    "  if (item == \"Display\") { Msg.start(999, 11); Msg.send(0); Msg.end(); return \"display\"; }\n"
    "  if (item == \"Controller\") { Msg.start(15, 4); Msg.send(); Msg.end(); return \"controller\"; }\n"
    "  if (item == \"Audio\") { Msg.start(22, 0); Msg.send(); Msg.end(); return \"audio\"; }\n"
    "  if (item == \"Music\") { return \"music\"; }\n"
    "  if (item == \"Assists\") { return \"assists\"; }\n"
    "  return \"\";\n"
    "}\n"
    "function closeSetting(name) {\n"
    "  if (name == \"audio\") { Msg.start(22, 1); Msg.send(); Msg.end(); }\n"
    "  if (name == \"controller\") { Msg.start(15, 5); Msg.send(); Msg.end(); }\n"
    "}\n"
    "function displayRows() {\n"
    "  return new Array(\"Field of view  \" + prop(14, 0), \"Camera  \" + prop(14, 3), \"Track map  \" + prop(14, 2),\n"
    "    \"Camera shake  \" + prop(14, 4));\n"
    "};\n"
    "function controllerRows() {\n"
    "  return new Array(\"Configuration  \" + prop(15, 0), \"Vibration  \" + prop(15, 1), \"Transmission  \" + prop(15, 3));\n"
    "};\n"
    "function audioRows() {\n"
    "  Msg.start(22, 2); Msg.send(); var a = Msg.end(\"speech\", \"style\", \"effects\", \"engines\", \"voices\", \"out\", \"music\");\n"
    "  return new Array(\"Speech  \" + a.speech, \"Effects  \" + a.effects, \"Engines  \" + a.engines, \"Voices  \" + a.voices,\n"
    "    \"Music  \" + a.music);\n"
    "};\n"
    "function musicRows() {\n"
    "  Msg.start(28, 10); Msg.send(); var n = Msg.end(\"count\");\n"
    "  var rows = new Array();\n"
    "  for (var t = 0; t < n && rows.length < 9; t++) {\n"
    "    Msg.start(28, 3); Msg.send(t); var st = Msg.end(\"id\", \"songs\", \"name\");\n"
    "    for (var k = 0; k < st.songs && rows.length < 9; k++) {\n"
    "      Msg.start(28, 4); Msg.send(t, k); var r = Msg.end(\"song\", \"on\"); rows.push(r.song + \"  \" + r.on);\n"
    "    }\n"
    "  }\n"
    "  if (rows.length == 0) { rows.push(\"No songs\"); }\n"
    "  return rows;\n"
    "};\n"
    "function assistRows() {\n"
    "  Msg.start(23, 1); Msg.send(); var a = Msg.end(\"level\");\n"
    "  return new Array(\"Assist level  \" + a);\n"
    "};\n"
    "function chooseSetting(name, row) {\n"
    "  if (name == \"display\") {\n"
    "    var p = new Array(0, 3, 2, 4)[row]; var v = prop(14, p);\n"
    "    if (p == 0) { v = v >= 120 ? 80 : v + 10; } else if (p == 3) { v = (v + 1) % 4; } else { v = v == 0 ? 1 : 0; }\n"
    "    setProp(14, p, v);\n"
    "  } else if (name == \"controller\") {\n"
    "    var q = new Array(0, 1, 3)[row]; var w = prop(15, q);\n"
    "    setProp(15, q, q == 0 ? (w + 1) % 4 : (w == 0 ? 1 : 0));\n"
    "  } else if (name == \"audio\") {\n"
    "    Msg.start(22, 2); Msg.send(); var a = Msg.end(\"c0\", \"c1\", \"c2\", \"c3\", \"c4\", \"c5\", \"c6\");\n"
    "    var vals = new Array(a.c0, a.c1, a.c2, a.c3, a.c4, a.c5, a.c6); var at = new Array(0, 2, 3, 4, 6)[row];\n"
    "    vals[at] = vals[at] >= 100 ? 0 : vals[at] + 10; if (vals[at] > 100) { vals[at] = 100; }\n"
    "    Msg.start(22, 3); Msg.send(vals[0], vals[1], vals[2], vals[3], vals[4], vals[5], vals[6]); Msg.end();\n"
    "  } else if (name == \"assists\") {\n"
    "    Msg.start(23, 1); Msg.send(); var l = Msg.end(\"level\"); Msg.start(23, 0); Msg.send((l + 1) % 3); Msg.end();\n"
    "  }\n"
    "  var keep = focusAt; showScreen(name); focusAt = keep; showFocus();\n"
    "}\n"
;

// Numbers as a player reads them: sums of money with their sign and
// separators, lengths rounded to hundredths (the script prints a fraction
// with six decimals, so the digits are put together here).
const char* kFormatScript =
    "function groups(n) {\n"
    "  n = Math.round(n * 1); var neg = n < 0; if (neg) { n = -n; } var out = \"\";\n"
    "  while (n >= 1000) { var r = n % 1000; n = Math.floor(n / 1000); out = \",\" + (r < 10 ? \"00\" : r < 100 ? \"0\" : \"\") + r + out; }\n"
    "  return (neg ? \"-\" : \"\") + n + out;\n"
    "}\n"
    "function money(n) { n = n * 1; return n < 0 ? \"-$\" + groups(-n) : \"$\" + groups(n); }\n"
    "function hundredths(v) {\n"
    "  var t = Math.round(v * 100); var w = Math.floor(t / 100); var f = t % 100;\n"
    "  if (f == 0) { return \"\" + w; }\n"
    "  return f % 10 == 0 ? w + \".\" + f / 10 : w + \".\" + (f < 10 ? \"0\" : \"\") + f;\n"
    "}\n"
    // \"2.50764 Mile \" as the track screens give it: \"2.51 miles\".
    "function milesText(text) {\n"
    "  var v = (\"\" + text).split(\" \")[0] * 1; if (isNaN(v)) { return text; }\n"
    "  return hundredths(v) + (v == 1 ? \" mile\" : \" miles\");\n"
    "}\n"
    "function lapsText(text) { return (\"\" + text).split(\" \")[0] + \" laps\"; }\n";

// Pictures beside the list: a car (UI_CARS.DAT, by the car's model), a
// track picture and logo (through the image-swap handler), and the lines
// under them in one block that wraps its words.
const char* kPicturesScript =
    "function showPictures(car, track, logo, lines) {\n"
    "  showMeterBars(false);\n"
    "  carPic._nItem = car < 0 ? 65535 : car; trackPic._nItem = track < 0 ? 65535 : track;\n"
    "  logoPic._nItem = logo < 0 ? 65535 : logo;\n"
    "  var text = \"\";\n"
    "  for (var i = 0; i < lines.length; i++) { if (lines[i] != \" \" && lines[i] != \"\") { text = text + (text == \"\" ? \"\" : \"\\n\") + lines[i]; } }\n"
    "  listStage.sideAll = text == \"\" ? \" \" : text;\n"
    // Under a picture, or at the top beside the 3D scene, which takes the
    // space below.
    "  listStage.sideBlock._y = logo >= 0 ? 250 : car >= 0 || track >= 0 ? 170 : 100;\n"
    "}\n"
    "function focusMoved() {\n"
    "  cacSwatches();\n"
    "  var top = _global.MasterFlow.top();\n"
    "  if (top == \"drivers\" && rowCount > 0) { driverFocus(); return; }\n"
    "  if (top == \"track\" && rowCount > 0 && trackRaces[focusAt] >= 0) {\n"
    "    var race = trackRaces[focusAt];\n"
    "    Msg.start(38, 0); Msg.send(race); var pic = Msg.end(\"v\");\n"
    "    Msg.start(38, 1); Msg.send(race); var logo = Msg.end(\"v\");\n"
    "    var d = raceData(trackIds[focusAt], race);\n"
    "    showPictures(-1, pic, logo, new Array(milesText(d.miles), lapsText(d.laps), d.time)); return;\n"
    "  }\n"
    "  if (top == \"events\") { eventFocus(); return; }\n"
    "  if (top == \"keyboard\") { kbPaint(); return; }\n"
    "  if (rewardNames[top] == true) { rewardFocus(top); return; }\n"
    "  if (top == \"setup\") { showPictures(-1, -1, -1, new Array(\"Meters\", \"Yours / track\")); showMeterBars(true); return; }\n"
    "  if (top == \"standings\") { showPictures(-1, -1, -1, standingLines); return; }\n"    "  if (top == \"trophywall\" && focusAt < trophyInfo.length) { showPictures(-1, -1, -1, trophyInfo[focusAt]); return; }\n"
    "  if (top == \"raceshop\" && focusAt < shopInfo.length) { showPictures(-1, -1, -1, shopInfo[focusAt]); shopCar(focusAt); return; }\n"
    "  if (top == \"raceshop\") { shopCar(-1); }\n"
    "  if (top == \"seasoncal\" && focusAt < seasonCalInfo.length) { showPictures(-1, -1, -1, seasonCalInfo[focusAt]); return; }\n"
    "  if (careerNames[top] == true && careerFocus(top)) { return; }\n"
    "  if (top == \"garage\" && rowCount > 0) { showPictures(-1, -1, -1, new Array()); showCar(focusAt); return; }\n"
    "  if (top == \"trophyview\" && rowCount > 0) { showPictures(-1, -1, -1, new Array()); showTrophy(viewTrophyIds[focusAt]); return; }\n"
    "  if (top == \"szlevels\" && rowCount > 0) {\n"
    "    var c = zoneCards[focusAt];\n"
    "    showPictures(-1, -1, -1, new Array(c.goal != 0 ? \"Timed\" : \"Points\", c.medal > 0 ? medalName(c.medal) : \"No medal\",\n"
    "      c.open ? \"Open\" : \"Locked\", \"Series \" + (c.series + 1)));\n"
    "    return;\n"
    "  }\n"
    "  showPictures(-1, -1, -1, new Array());\n"
    "}\n";

// The front-end 3D scene beside the list: a car (object 0) and a trophy
// (object 1) drawn by the placeholders "3DModel_0" and "3DModel_1"; a car's
// paint is polled every 100 ms until it has arrived, then used.
const char* kScene3DScript =
    "var scene3d = false; var carPoll = 0; var carTimed = false; var carWant = -1; var mainCarSkin = 0;\n"
    // The car object's id is its car slot, which is also the player whose
    // custom car it bakes: driver select gives each player's car its own.
    "var carSlot = 0; var carHidden = false;\n"
    "function scene3dUp() {\n"
    "  if (scene3d) { return; }\n"
    "  cadFigureDown();\n"
    "  Msg.start(63, 0); Msg.send(2); Msg.end();\n"
    "  Msg.start(20, 0); Msg.send(1, 0, carSlot); Msg.end(); Msg.start(20, 0); Msg.send(4, 0, 0); Msg.end();\n"
    "  Msg.start(63, 3); Msg.send(8, 0, 0); Msg.end();\n"
    // A key light from above the camera's right, a softer fill from its
    // left and a moderate ambient, so paint reads as the player chose it.
    "  Msg.start(63, 5); Msg.send(0, -1.5, -4.5, -2); Msg.end(); Msg.start(63, 6); Msg.send(0, 0.9, 0.9, 0.9); Msg.end();\n"
    "  Msg.start(63, 5); Msg.send(1, 2, -1, -1.5); Msg.end(); Msg.start(63, 6); Msg.send(1, 0.45, 0.45, 0.45); Msg.end();\n"
    "  Msg.start(63, 6); Msg.send(3, 0.4, 0.4, 0.4); Msg.end();\n"
    // The car stands low at the right, under the lines beside the list.
    "  Msg.start(20, 4); Msg.send(0, 14.9, -1.5, 0); Msg.end(); Msg.start(20, 5); Msg.send(0, 0, 225, 0); Msg.end();\n"
    "  Msg.start(20, 6); Msg.send(0, 0.55); Msg.end();\n"
    "  Msg.start(20, 4); Msg.send(1, 4.5, 0, 0); Msg.end();\n"
    "  scene3d = true; trace(\"scene 3d up\");\n"
    "}\n"
    "function scene3dDown() {\n"
    "  carSlot = 0;\n"
    "  if (!scene3d) { return; }\n"
    "  if (carTimed) { clearInterval(carPoll); carTimed = false; }\n"
    "  turnCar(false);\n"
    "  Msg.start(63, 1); Msg.send(); Msg.end(); scene3d = false; carHidden = false; trace(\"scene 3d down\");\n"
    "}\n"
    "function useCarSlot(slot) {\n"
    "  if (slot == carSlot) { return; }\n"
    "  scene3dDown(); carSlot = slot;\n"
    "}\n"
    // The car stands back beside the list (a whole car fits right of the
    // rows); a trophy is nearer.
    "function showObject(k) {\n"
    "  Msg.start(20, 3); Msg.send(0, k == 0 ? 1 : 0); Msg.end(); Msg.start(20, 3); Msg.send(1, k == 1 ? 1 : 0); Msg.end();\n"
    "  if (k == 0) { Msg.start(63, 2); Msg.send(0, 8, 36); Msg.end(); } else { Msg.start(63, 2); Msg.send(0, 3, 20); Msg.end(); }\n"
    "}\n"
    "function showCar(res) {\n"
    "  scene3dUp(); showObject(0); carWant = res;\n"
    "  Msg.start(20, 23); Msg.send(0, res); Msg.end();\n"
    "  if (!carTimed) { carPoll = setInterval(pollCar, 100); carTimed = true; }\n"
    "}\n"
    // Another car: the one shown before is hidden until the new paint has
    // arrived, so no other car stands in for it meanwhile.
    "function showNewCar(res) {\n"
    "  showCar(res); Msg.start(20, 3); Msg.send(0, 0); Msg.end(); carHidden = true;\n"
    "}\n"
    "function pollCar() {\n"
    // One name answers the value itself.
    "  Msg.start(20, 24); Msg.send(0); var loaded = Msg.end(\"loaded\");\n"
    "  if (!loaded) { return; }\n"
    "  Msg.start(20, 25); Msg.send(0); Msg.end(); clearInterval(carPoll); carTimed = false;\n"
    "  if (carHidden) { Msg.start(20, 3); Msg.send(0, 1); Msg.end(); carHidden = false; }\n"
    "  trace(\"car shown \" + carWant);\n"
    "}\n"
    // The car turns a few degrees each tick while a screen asks for it.
    "var carTurn = 0; var carYaw = 225; var carTurning = false;\n"
    "function turnStep() { carYaw = (carYaw + 3) % 360; Msg.start(20, 5); Msg.send(0, 0, carYaw, 0); Msg.end(); }\n"
    "function turnCar(on) {\n"
    "  if (on && !carTurning) { carTurn = setInterval(turnStep, 50); carTurning = true; }\n"
    "  if (!on && carTurning) { clearInterval(carTurn); carTurning = false; carYaw = 225; }\n"
    "}\n"
    // The main menu's scene: a stock car turning on its stand behind the
    // list, at the right where no row reaches.
    "var mainShown = false;\n"
    "function mainScene() {\n"
    "  if (mainShown) { return; }\n"
    "  scene3dDown(); scene3dUp();\n"
    // Higher and a little smaller than beside a list, clear of the focus bar.
    "  Msg.start(20, 4); Msg.send(0, 15.5, 3, 0); Msg.end(); Msg.start(20, 6); Msg.send(0, 0.5); Msg.end();\n"
    "  showCar(mainCarSkin); turnCar(true); mainShown = true;\n"
    "}\n"
    // Every other page starts its own scene afresh.
    "function mainSceneDown() {\n"
    "  if (mainShown) { mainShown = false; scene3dDown(); }\n"
    "}\n"
    // The race shop shows the player's car of the focused series: the
    // player's baking car becomes that series' shop car (26/6); leaving the
    // shop forgets the shop cars (26/7).
    "var shopCarsHeld = false;\n"
    "function shopCar(s) {\n"
    "  if (s < 0 || s > 3) { scene3dDown(); return; }\n"
    "  Msg.start(26, 6); Msg.send(s, 0); var car = Msg.end(\"v\"); shopCarsHeld = true;\n"
    "  if (car < 0) { scene3dDown(); trace(\"shop car: none in series \" + s); return; }\n"
    "  trace(\"shop car \" + car + \" of series \" + s); showCar(car);\n"
    "}\n"
    "function shopCarsForget() {\n"
    "  if (!shopCarsHeld) { return; }\n"
    "  Msg.start(26, 7); Msg.send(); Msg.end(); shopCarsHeld = false; trace(\"shop cars forgotten\");\n"
    "}\n"
    "function showTrophy(id) {\n"
    "  scene3dUp(); showObject(1);\n"
    "  Msg.start(20, 23); Msg.send(1, id); Msg.end(); trace(\"trophy shown \" + id);\n"
    "}\n";

// The car set-up's values, shared by the front end's set-up screen and the
// car set-up movie a race weekend's hub loads: the seven values, the gear
// ratios of the gear set (-1: the set-up's own), the meters of the player's
// set-up and of the track's default; A on the wedge turns it half a turn.
const char* kCarSetupScript =
    "var setupNow = new Object(); var meterNow = new Array(); var meterTrack = new Array();\n"
    // One decimal, written out (the script's numbers print six).
    "function tenths(v) {\n"
    "  var t = Math.round(v * 10); var sign = t < 0 ? \"-\" : \"\"; if (t < 0) { t = -t; }\n"
    "  return t % 10 == 0 ? sign + t / 10 : sign + Math.floor(t / 10) + \".\" + t % 10;\n"
    "}\n"
    "function setupValueRows() {\n"
    "  Msg.start(16, 3); Msg.send(); setupNow = Msg.end(\"p1\", \"p2\", \"p3\", \"p4\", \"p5\", \"p6\", \"p7\");\n"
    "  Msg.start(16, 4); Msg.send(0, setupNow.p7); var g = Msg.end(\"g1\", \"g2\", \"g3\", \"g4\", \"g5\");\n"
    "  meterNow = meters(6); meterTrack = meters(7);\n"
    "  return new Array(\"Wedge  \" + tenths(setupNow.p6), \"Tire pressure  \" + setupNow.p1,\n"
    "    \"Front aero  \" + tenths(setupNow.p2), \"Rear aero  \" + tenths(setupNow.p3),\n"
    "    \"Front springs  \" + tenths(setupNow.p4), \"Rear springs  \" + tenths(setupNow.p5),\n"
    "    \"Gear set  \" + (setupNow.p7 < 0 ? \"Custom\" : setupNow.p7),\n"
    "    \"Gears  \" + g.g1 + \" \" + g.g2 + \" \" + g.g3 + \" \" + g.g4 + \" \" + g.g5,\n"
    "    meterText(\"Meters\", meterNow), meterText(\"Track default\", meterTrack));\n"
    "};\n"
    "function meters(message) {\n"
    "  Msg.start(16, message); Msg.send(); var m = Msg.end(\"m0\", \"m1\", \"m2\", \"m3\", \"m4\");\n"
    "  return new Array(m.m0, m.m1, m.m2, m.m3, m.m4);\n"
    "};\n"
    "function meterText(label, bars) {\n"
    "  var text = label;\n"
    "  for (var i = 0; i < 5; i++) { text = text + \"  \" + Math.round(bars[i] * 100); }\n"
    "  return text;\n"
    "};\n"
    "function turnWedge() {\n"
    "  Msg.start(16, 5); Msg.send(setupNow.p1, setupNow.p2, setupNow.p3, setupNow.p4, setupNow.p5, setupNow.p6 + 0.5, setupNow.p7);\n"
    "  Msg.end(); trace(\"wedge \" + Math.round(setupNow.p6 * 10 + 5) / 10);\n"
    "}\n";

// ---- front-end root -------------------------------------------------------------------------
// The screens are data on one stage: a header, a focus list of up to nine
// rows, a help bar, and the start screen's own texts. _global.MasterFlow
// keeps the stack of shown screens; B pops, A acts on the focused row.
const std::string kRootScript = std::string(kListScript) + kFormatScript + kSettingsScript + kCarSetupScript + kPicturesScript +
    SeasonScreensScript() + RewardScreensScript() + kCreateACarScript + kCreateADriverScript + CareerScreensScript() + kScene3DScript +
    "extern.Loading = \"0\"; var listStage = this;\n"
    "var screenTitle = new Object(); var screenRows = new Object(); var screenHelp = new Object();\n"
    "screenTitle.start = \"\"; screenRows.start = new Array(); screenHelp.start = \"\";\n"
    "screenTitle.main = \"Main Menu\";\n"
    "screenRows.main = new Array(\"Quick Race\", \"Season\", \"Career\", \"Lightning\", \"Speed Zone\",\n"
    "  \"Create-a-Car\", \"Options\", \"Memory Card\", \"Extras\");\n"
    "screenHelp.main = \"A Select\";\n"
    "screenTitle.options = \"Options\";\n"
    "screenRows.options = new Array(\"Display\", \"Controller\", \"Audio\", \"Music\", \"Assists\", \"Difficulty\",\n"
    "  \"Favorite Driver\");\n"
    "screenHelp.options = \"A Select   B Back\";\n"
    "screenTitle.card = \"Memory Card\";\n"
    "screenRows.card = new Array(\"Save\", \"Load\");\n"
    "screenHelp.card = \"A Select   B Back\";\n"
    "screenTitle.saves = \"Saved Games\"; screenRows.saves = new Array(); screenHelp.saves = \"A Choose   B Back\";\n"
    "screenTitle.extras = \"Extras\";\n"
    "screenRows.extras = new Array(\"Credits\", \"Reward Cards\", \"Style Tasks\", \"Garage\", \"Trophies\",\n"
    "  \"Prologue\");\n"
    "screenTitle.garage = \"Garage\"; screenHelp.garage = \"B Back\";\n"
    "screenRows.garage = new Array(\"Paint 1\", \"Paint 2\", \"Paint 3\", \"Paint 4\", \"Paint 5\", \"Paint 6\",\n"
    "  \"Paint 7\", \"Paint 8\", \"Paint 9\");\n"
    "screenTitle.trophyview = \"Trophies\"; screenHelp.trophyview = \"B Back\";\n"
    "var viewTrophyIds = new Array(40, 6, 41, 84, 106, 102, 42, 12, 85);\n"
    "screenRows.trophyview = new Array(\"Trophy 1\", \"Trophy 2\", \"Trophy 3\", \"Trophy 4\", \"Trophy 5\",\n"
    "  \"Trophy 6\", \"Trophy 7\", \"Trophy 8\", \"Trophy 9\");\n"
    "screenHelp.extras = \"A Select   B Back\";\n"
    "screenTitle.credits = \"Credits\"; screenRows.credits = new Array(); screenHelp.credits = \"B Back\";\n"
    "addSettingScreens(); addRewardScreens();\n"
    // Quick race set-up: series, difficulty, length, track, players, drivers, car set-up.
    "screenTitle.series = \"Series\"; screenHelp.series = \"A Select   B Back\";\n"
    "screenRows.series = new Array(\"Crown Circuit\", \"Contender Circuit\", \"Hauler Circuit\", \"Roadster Tour\",\n"
    "  \"Showroom Circuit\");\n"
    "screenTitle.difficulty = \"Difficulty\"; screenHelp.difficulty = \"A Select   B Back\";\n"
    "screenRows.difficulty = new Array(\"Rookie\", \"Veteran\", \"Legend\", \"Champion\", \"Custom\");\n"
    "screenTitle.length = \"Race Length\"; screenHelp.length = \"A Select   B Back\";\n"
    "screenRows.length = new Array(\"4 percent\", \"8 percent\", \"12 percent\", \"25 percent\", \"50 percent\",\n"
    "  \"Full race\");\n"
    "screenTitle.track = \"Track\"; screenRows.track = new Array(); screenHelp.track = \"A Select   B Back\";\n"
    "screenTitle.players = \"Players\"; screenHelp.players = \"A Select   B Back\";\n"
    "screenRows.players = new Array(\"1 Player\", \"2 Players\", \"3 Players\", \"4 Players\");\n"
    "screenTitle.drivers = \"Driver Select\"; screenRows.drivers = new Array();\n"
    "screenHelp.drivers = \"A Select  < > Paint  X Info  Y Custom  B Back\";\n"
    "screenTitle.season = \"Season\"; screenRows.season = new Array(\"Standings\"); screenHelp.season = \"A Select   B Back\";\n"
    "screenTitle.standings = \"Season Standings\"; screenRows.standings = new Array(); screenHelp.standings = \"B Back\";\n"
    "screenTitle.szones = \"Speed Zone\"; screenRows.szones = new Array(); screenHelp.szones = \"A Select   B Back\";\n"
    "screenTitle.szlevels = \"Speed Zone Levels\"; screenRows.szlevels = new Array(); screenHelp.szlevels = \"A Choose   B Back\";\n"
    "screenTitle.driverinfo = \"Driver Info\"; screenRows.driverinfo = new Array(); screenHelp.driverinfo = \"B Back\";\n"
    "screenTitle.favorite = \"Favorite Driver\"; screenRows.favorite = new Array(); screenHelp.favorite = \"A Select   B Back\";\n"
    "screenTitle.events = \"Events\"; screenRows.events = new Array(); screenHelp.events = \"A Select   B Back\";\n"
    "screenTitle.setup = \"Car Setup\"; screenRows.setup = new Array(); screenHelp.setup = \"A Change   B Back\";\n"
    "screenTitle.cac = \"Create-a-Car\"; screenRows.cac = new Array(); screenHelp.cac = \"< > Change   A Save   B Back\";\n"
    "var trackIds = new Array(); var trackRaces = new Array(); var numPlayers = 1; var dselPlayer = 0;\n"
    "function showScreen(name) {\n"
    "  header = screenTitle[name]; helpText = screenHelp[name];\n"
    "  var onStart = name == \"start\";\n"
    "  pressText = onStart ? startPress : \" \"; noticeText = onStart ? startNotice : \" \"; headerBar._visible = !onStart;\n"
    "  if (name == \"saves\") { showRows(cardSteps.length > 0 ? new Array(\"Checking the Memory Card...\") : listSaves()); }\n"
    "  else if (setupNames[name] == true || settingNames[name] == true) { screenRows[name] = dynamicRows(name); showRows(screenRows[name]); header = screenTitle[name]; }\n"
    "  else { showRows(screenRows[name]); }\n"
    "  if (name == \"credits\") { startCredits(); } else if (creditsOn) { stopCredits(); }\n"
    "  if (name != \"garage\" && name != \"trophyview\" && name != \"drivers\" && name != \"cac\" && name != \"main\" && name != \"raceshop\") { scene3dDown(); }\n"
    "  if (name == \"main\") { mainScene(); } else { mainSceneDown(); }\n"
    "  if (name != \"raceshop\") { shopCarsForget(); }\n"
    "  if (name != \"cadlooks\") { cadFigureDown(); }\n"
    "  if (name != \"lightning\") { challengeVideoDown(); }\n"
    "  trace(\"screen \" + name);\n"
    "}\n"
    // The stack keeps each screen's focus, so going back lands where it was.
    "_global.MasterFlow = new Object();\n"
    "_global.MasterFlow.stack = new Array(); _global.MasterFlow.focus = new Array();\n"
    "_global.MasterFlow.push = function(name) {\n"
    "  _global.MasterFlow.focus.push(focusAt); focusAt = 0;\n"
    "  _global.MasterFlow.stack.push(name); showScreen(name);\n"
    "};\n"
    "_global.MasterFlow.pop = function() {\n"
    "  if (_global.MasterFlow.stack.length > 1) { _global.MasterFlow.stack.pop(); focusAt = _global.MasterFlow.focus.pop(); }\n"
    "  showScreen(_global.MasterFlow.top());\n"
    "};\n"
    "_global.MasterFlow.top = function() { return _global.MasterFlow.stack[_global.MasterFlow.stack.length - 1]; };\n"
    // The card's saves: the list's count, then each file's row.
    "function listSaves() {\n"
    "  Msg.start(301, 1); Msg.send(); var info = Msg.end(\"files\", \"status\");\n"
    "  var rows = new Array();\n"
    "  for (var i = 0; i < info.files && i < 9; i++) {\n"
    "    Msg.start(301, 4); Msg.send(i); var f = Msg.end(\"name\", \"prestige\", \"progress\", \"scheme\", \"date\", \"time\");\n"
    "    rows.push(f.name + \"  \" + f.date + \" \" + f.time);\n"
    "  }\n"
    "  trace(\"saves \" + info.files + \" status \" + info.status);\n"
    "  if (rows.length == 0) { rows.push(\"No saved games\"); }\n"
    "  return rows;\n"
    "}\n"
    // Card work: one operation at a time (mount 2, read 0, save 3), each
    // result collected before the next goes; the list shows at the end.
    "var cardSteps = new Array(); var cardBusy = false; var cardTimer = 0; var cardTimed = false;\n"
    "var cardLoading = false; var cardFile = 0;\n"
    // Interval ids start at 0: only a timer this screen set is cleared.
    "function cardRun(steps) {\n"
    "  cardSteps = steps; cardBusy = false;\n"
    "  if (!cardTimed) { cardTimer = setInterval(cardStep, 66); cardTimed = true; }\n"
    "}\n"
    "function cardStep() {\n"
    "  if (cardBusy) {\n"
    "    Msg.start(301, 10); Msg.send(); var p = Msg.end(\"ready\", \"value\");\n"
    "    if (!p.ready) { return; }\n"
    "    cardBusy = false; trace(\"card result \" + p.value);\n"
    "  }\n"
    "  if (cardSteps.length == 0) {\n"
    "    clearInterval(cardTimer); cardTimed = false;\n"
    "    if (_global.MasterFlow.top() == \"saves\") { showRows(listSaves()); }\n"
    "    return;\n"
    "  }\n"
    "  var step = cardSteps.shift();\n"
    // A load names the file the player chose (counted from 1).
    "  if (step == 7) { trace(\"card: load \" + cardFile); Msg.start(301, 7); Msg.send(cardFile + 1); Msg.end(); cardBusy = true; return; }\n"
    "  if (step == 3) {\n"
    "    Msg.start(301, 1); Msg.send(); var info = Msg.end(\"files\", \"status\");\n"
    "    if (info.status != 1) { trace(\"card: no room for a save (\" + info.status + \")\"); cardSteps = new Array(); cardStep(); return; }\n"
    "    trace(\"card: save\");\n"
    "  }\n"
    "  Msg.start(301, step); Msg.send(); Msg.end(); cardBusy = true;\n"
    "}\n"
    // The credits roll in the focus list's rows, a line every 20 frames.
    "var creditsOn = false; var creditLines = new Array(); var creditTimer = 0;\n"
    "function startCredits() {\n"
    "  Msg.start(58, 0); Msg.send(); Msg.end(\"mode\");\n"
    "  creditsOn = true; creditLines = new Array(); creditTimer = setInterval(rollCredits, 660);\n"
    "}\n"
    "function stopCredits() { creditsOn = false; clearInterval(creditTimer); Msg.start(58, 1); Msg.send(); Msg.end(); }\n"
    "function rollCredits() {\n"
    "  if (!creditsOn) { return; }\n"
    "  Msg.start(58, 3); Msg.send(); var r = Msg.end(\"text\", \"type\");\n"
    "  if (r.type == -1) { clearInterval(creditTimer); trace(\"credits end\"); return; }\n"
    "  creditLines.push(r.text); if (creditLines.length > 9) { creditLines.shift(); }\n"
    "  var root = _global.popRoot;\n"
    "  for (var i = 0; i < 9; i++) { root[\"row\" + i] = i < creditLines.length ? creditLines[i] : \" \"; }\n"
    "}\n"
    "var setupNames = new Object();\n"
    "setupNames.track = true; setupNames.drivers = true; setupNames.setup = true; setupNames.events = true;\n"
    "setupNames.driverinfo = true; setupNames.favorite = true;\n"
    "setupNames.standings = true; setupNames.szones = true; setupNames.szlevels = true;\n"
    "addModeScreens();\n"
    "setupNames.plates = true; setupNames.tasks = true;\n"
    "setupNames.cac = true;\n"
    "addCreateADriverScreens();\n"
    "addCareerScreens();\n"
    "function dynamicRows(name) {\n"
    "  var modeList = modeRows(name); if (modeList != null) { return modeList; }\n"
    "  if (name == \"track\") { return trackRows(); }\n"
    "  if (name == \"events\") { return eventRows(); }\n"
    "  if (name == \"drivers\") { return driverRows(); }\n"
    "  if (name == \"setup\") { return setupRows(); }\n"
    "  if (name == \"driverinfo\") { return driverInfoRows(); }\n"
    "  if (name == \"favorite\") { return favoriteRows(); }\n"
    "  if (careerNames[name] == true) { return careerRows(name); }\n"
    "  if (name == \"standings\") { return standingRows(); }\n"
    "  if (name == \"szones\") { return zoneRows(); }\n"
    "  if (name == \"szlevels\") { return levelRows(); }\n"
    "  if (rewardNames[name] == true) { return rewardRows(name); }\n"
    "  var cadList = cadRows(name); if (cadList != null) { return cadList; }\n"
    "  if (name == \"cac\") { return cacRows(); }\n"
    "  return settingRows(name);\n"
    "}\n"
    "function trackRows() {\n"
    "  Msg.start(7, 0); Msg.send(); var t = Msg.end(\"count\", \"row\", \"event\");\n"
    "  var rows = new Array(); trackIds = new Array(); trackRaces = new Array();\n"
    "  for (var i = 0; i < t.count; i++) {\n"
    "    Msg.start(7, 4); Msg.send(i); var r = Msg.end(\"name\", \"track\", \"open\", \"fit\");\n"
    "    trackIds.push(r.track);\n"
    // Each row: the track, then its remembered event's laps and time of day.
    "    var race = shownRace(r.track); trackRaces.push(race);\n"
    "    rows.push(r.name);\n"
    "  }\n"
    "  if (t.row < rows.length) { focusAt = t.row; }\n"
    "  return rows;\n"
    "};\n"
    "function driverRows() {\n"
    "  screenTitle.drivers = \"Player \" + (dselPlayer + 1) + \": Driver Select\";\n"
    "  Msg.start(8, 8); Msg.send(dselPlayer); var c = Msg.end(\"count\", \"row\");\n"
    "  var rows = new Array();\n"
    "  for (var i = 0; i < c.count; i++) {\n"
    "    Msg.start(8, 5); Msg.send(dselPlayer, i); var r = Msg.end(\"name\", \"driver\", \"series\", \"state\", \"number\");\n"
    "    rows.push((r.state == 2 ? \"Taken  \" : \"\") + \"#\" + r.number + \"  \" + r.name);\n"
    "  }\n"
    "  findCustomRows(c.count);\n"
    "  if (c.row < rows.length) { focusAt = c.row; }\n"
    "  shownRow = -1;\n"
    "  return rows;\n"
    "};\n"
    // Where the custom cars start: the category switch answers it, and a
    // switch back returns to the drivers (each player starts on them).
    "var customFrom = 0; var inCustom = false;\n"
    "function findCustomRows(count) {\n"
    "  customFrom = count; inCustom = false;\n"
    "  Msg.start(8, 9); Msg.send(dselPlayer, 1); var k = Msg.end(\"first\", \"changed\");\n"
    "  if (!k.changed) { return; }\n"
    "  customFrom = k.first;\n"
    "  Msg.start(8, 9); Msg.send(dselPlayer, -1); var b = Msg.end(\"first\", \"changed\");\n"
    "  if (!b.changed) { inCustom = true; }\n"
    "}\n"
    // Y: the category switch; the focus goes to the new category's first row.
    "function switchCategory() {\n"
    "  Msg.start(8, 9); Msg.send(dselPlayer, 1); var k = Msg.end(\"first\", \"changed\");\n"
    "  if (!k.changed) { trace(\"no other category\"); return; }\n"
    "  inCustom = !inCustom; focusAt = k.first;\n"
    "  trace(\"category \" + (inCustom ? \"custom cars\" : \"drivers\") + \" from row \" + k.first);\n"
    "  showFocus();\n"
    "}\n"
    // The focused row's driver, paint and picture; stepping the paint shows
    // each scheme with its lock. A locked scheme left on screen goes back
    // to the one the car had.
    "var shownRow = -1; var shown = new Object(); var schemeAt = 0; var scheme = new Object();\n"
    "function driverFocus() {\n"
    "  if (shownRow == focusAt) { return; }\n"
    "  leaveScheme();\n"
    "  var want = focusAt >= customFrom;\n"
    "  if (want != inCustom) { Msg.start(8, 9); Msg.send(dselPlayer, 1); Msg.end(\"first\", \"changed\"); inCustom = want; }\n"
    "  Msg.start(8, 6); Msg.send(dselPlayer, focusAt);\n"
    "  shown = Msg.end(\"driver\", \"zero\", \"series\", \"schemes\", \"chosen\", \"model\");\n"
    "  shownRow = focusAt; schemeAt = shown.chosen; if (schemeAt < 0) { schemeAt = 0; }\n"
    "  showScheme();\n"
    "}\n"
    "function showScheme() {\n"
    "  Msg.start(8, 7); Msg.send(dselPlayer, shown.driver, schemeAt); scheme = Msg.end(\"locked\", \"name\", \"short\", \"id\");\n"
    "  var many = shown.schemes > 1 ? \"Paint \" + (schemeAt + 1) + \" of \" + shown.schemes : \"Paint\";\n"
    "  useCarSlot(dselPlayer);\n"
    "  if (inCustom) { showNewCar(300000000); } else if (scheme.id >= 0) { showNewCar(scheme.id); }\n"
    "  showPictures(-1, -1, -1,\n"
    "    new Array(many, scheme.name, scheme.locked ? \"Locked\" : \" \", inCustom ? \"Custom Cars\" : \"Drivers\"));\n"
    "}\n"
    "function leaveScheme() {\n"
    "  if (shownRow < 0 || !scheme.locked) { return; }\n"
    "  Msg.start(8, 7); Msg.send(dselPlayer, shown.driver, shown.chosen); scheme = Msg.end(\"locked\", \"name\", \"short\", \"id\");\n"
    "}\n"
    "function stepScheme(step) {\n"
    "  if (shownRow < 0 || shown.schemes < 2) { return; }\n"
    "  schemeAt = (schemeAt + step + shown.schemes) % shown.schemes;\n"
    "  showScheme();\n"
    "  trace(\"paint \" + (schemeAt + 1) + \" \" + scheme.name + (scheme.locked ? \" locked\" : \"\"));\n"
    "}\n"
    // Driver info: the biography, then a row a year.
    "function driverInfoRows() {\n"
    "  Msg.start(50, 3); Msg.send();\n"
    "  var d = Msg.end(\"name\", \"zero\", \"home\", \"born\", \"rank\", \"paint\", \"driver\", \"series\");\n"
    "  screenTitle.driverinfo = d.name;\n"
    "  var rows = new Array(d.home, \"Born \" + d.born, \"Year  St  Po  W  T5  T10  AS  AF\");\n"
    "  Msg.start(50, 0); Msg.send(); var n = Msg.end(\"rows\");\n"
    "  for (var i = 0; i < n; i++) {\n"
    "    Msg.start(50, 1); Msg.send(i, 0); var a = Msg.end(\"c0\", \"c1\", \"c2\");\n"
    "    Msg.start(50, 1); Msg.send(i, 3); var b = Msg.end(\"c0\", \"c1\", \"c2\");\n"
    "    Msg.start(50, 1); Msg.send(i, 6); var c = Msg.end(\"c0\", \"c1\", \"c2\");\n"
    "    rows.push(a.c0 + \"  \" + a.c1 + \"  \" + a.c2 + \"  \" + b.c0 + \"  \" + b.c1 + \"  \" + b.c2 + \"  \" + c.c0 + \"  \" + c.c1);\n"
    "  }\n"
    "  if (n == 0) { rows.push(\"No seasons raced\"); }\n"
    "  trace(\"driver info \" + d.driver + \" \" + d.name + \", \" + n + \" seasons\");\n"
    "  return rows;\n"
    "}\n"
    // Season standings of the first series: rank, driver, points and the gap.
    "function standingRows() {\n"
    "  Msg.start(12, 1); Msg.send(0); var n = Msg.end(\"rows\");\n"
    "  var rows = new Array();\n"
    "  for (var i = 0; i < n; i++) {\n"
    "    Msg.start(12, 0); Msg.send(i, 0); var r = Msg.end(\"rank\", \"name\", \"points\", \"behind\");\n"
    "    rows.push(r.rank + \"  \" + r.name + \"  \" + r.points + \"  \" + r.behind);\n"
    "  }\n"
    "  if (n == 0) { rows.push(\"No races run this year\"); }\n"
    "  Msg.start(12, 2); Msg.send(0); var c = Msg.end(\"driver\", \"name\");\n"
    "  standingLines = new Array(\"Champion\", c.driver >= 0 ? c.name : \"None yet\");\n"
    "  trace(\"standings \" + n + \" rows, champion \" + c.driver);\n"
    "  return rows;\n"
    "}\n"
    "var standingLines = new Array();\n"
    // Speed zone: the types (each by its first line and level count), then
    // a type's levels with their best results; the focused level's card.
    "var zoneTypes = new Array(); var zoneType = 0;\n"
    "function zoneRows() {\n"
    "  var rows = new Array(); zoneTypes = new Array();\n"
    "  for (var t = 0; t < 8; t++) {\n"
    "    Msg.start(29, 0); Msg.send(t); var n = Msg.end(\"levels\");\n"
    "    if (n > 0) {\n"
    "      Msg.start(29, 1); Msg.send(t, 0); var c = Msg.end(\"d1\", \"d2\", \"d3\", \"open\", \"goal\", \"best\", \"medal\", \"track\", \"city\", \"series\");\n"
    "      zoneTypes.push(t); rows.push(c.d1 + \"  (\" + n + \")\");\n"
    "    }\n"
    "  }\n"
    "  if (rows.length == 0) { rows.push(\"No challenges\"); }\n"
    "  return rows;\n"
    "}\n"
    "var zoneCards = new Array();\n"
    "function levelRows() {\n"
    "  Msg.start(29, 0); Msg.send(zoneType); var n = Msg.end(\"levels\");\n"
    "  var rows = new Array(); zoneCards = new Array();\n"
    "  for (var l = 0; l < n; l++) {\n"
    "    Msg.start(29, 1); Msg.send(zoneType, l); var c = Msg.end(\"d1\", \"d2\", \"d3\", \"open\", \"goal\", \"best\", \"medal\", \"track\", \"city\", \"series\");\n"
    "    zoneCards.push(c);\n"
    "    rows.push(\"Level \" + (l + 1) + \"  \" + (c.open ? c.best : \"Locked\") + \"  \" + c.city);\n"
    "  }\n"
    "  return rows;\n"
    "}\n"
    "function medalName(m) { return m == 3 ? \"Gold\" : m == 2 ? \"Silver\" : \"Bronze\"; }\n"
    "function chooseLevel(row) {\n"
    "  var c = zoneCards[row];\n"
    "  if (!c.open) { trace(\"speed zone level \" + (row + 1) + \" is locked\"); return; }\n"
    "  Msg.start(29, 3); Msg.send(zoneType, row); Msg.end();\n"
    "  trace(\"speed zone type \" + zoneType + \" level \" + (row + 1) + \" at \" + c.track);\n"
    // The chosen level's race loads; its press-start screen is in game.
    "  Msg.start(0, 21); Msg.send(); Msg.end();\n"
    "}\n"
    // Favourite driver: the list ends with Random; the stored one is marked.
    "var favRows = new Array();\n"
    "function favoriteRows() {\n"
    "  Msg.start(53, 0); Msg.send(); var f = Msg.end(\"count\", \"row\");\n"
    "  var rows = new Array(); favRows = new Array();\n"
    "  for (var i = 0; i < f.count; i++) {\n"
    "    Msg.start(53, 2); Msg.send(i); var r = Msg.end(\"driver\", \"series\", \"fav\", \"name\", \"number\");\n"
    "    favRows.push(r);\n"
    "    rows.push((i == f.row ? \"* \" : \"\") + (r.driver >= 0 ? \"#\" + r.number + \"  \" : \"\") + r.name);\n"
    "  }\n"
    "  focusAt = f.row;\n"
    "  return rows;\n"
    "}\n"
    "function chooseFavorite(row) {\n"
    "  var r = favRows[row];\n"
    "  Msg.start(53, 3); Msg.send(r.driver, r.series); Msg.end();\n"
    "  Msg.start(53, 4); Msg.send(); var g = Msg.end(\"set\", \"driver\", \"series\");\n"
    "  trace(\"favorite \" + r.name + \" stored \" + g.set + \" \" + g.driver);\n"
    "  Msg.start(53, 1); Msg.send(); Msg.end();\n"
    "  showScreen(\"favorite\");\n"
    "}\n"
    // The front end's car set-up ends with Start Race.
    "function setupRows() { var rows = setupValueRows(); rows.push(\"Start Race\"); return rows; }\n"
    // A bar a meter, the track default's under it; the meters are not
    // bounded, the bars are.
    "function barScale(v) { var x = Math.round(v * 100); return x < 0 ? 0 : x > 100 ? 100 : x; }\n"
    "function showMeterBars(on) {\n"
    "  for (var i = 0; i < 5; i++) {\n"
    "    var a = listStage[\"meter\" + i]; var b = listStage[\"meterDef\" + i];\n"
    "    a._visible = on; b._visible = on;\n"
    "    if (on) { a._xscale = barScale(meterNow[i]); b._xscale = barScale(meterTrack[i]); }\n"
    "  }\n"
    "}\n"
    // Events of a track: the remembered one first shows on the track's row;
    // the events screen lists them all, locked ones marked.
    "var eventTrack = -1; var eventRaces = new Array(); var eventLocked = new Array();\n"
    "function shownRace(track) {\n"
    "  Msg.start(7, 5); Msg.send(track); var ev = Msg.end(\"count\", \"event\");\n"
    "  if (ev.count == 0) { return -1; }\n"
    "  Msg.start(7, 6); Msg.send(track, ev.event < ev.count ? ev.event : 0); var x = Msg.end(\"name\", \"race\", \"locked\");\n"
    "  return x.race;\n"
    "}\n"
    "function raceData(track, race) {\n"
    "  Msg.start(7, 7); Msg.send(track, race);\n"
    "  return Msg.end(\"full\", \"place\", \"type\", \"miles\", \"banking\", \"road\", \"seats\", \"record\", \"hack\", \"laps\", \"time\");\n"
    "}\n"
    "function eventRows() {\n"
    "  Msg.start(7, 5); Msg.send(eventTrack); var ev = Msg.end(\"count\", \"event\");\n"
    "  var rows = new Array(); eventRaces = new Array(); eventLocked = new Array();\n"
    "  for (var e = 0; e < ev.count; e++) {\n"
    "    Msg.start(7, 6); Msg.send(eventTrack, e); var x = Msg.end(\"name\", \"race\", \"locked\");\n"
    "    eventRaces.push(x.race); eventLocked.push(x.locked);\n"
    "    rows.push((x.locked ? \"Locked  \" : \"\") + x.name);\n"
    "  }\n"
    "  if (rows.length == 0) { rows.push(\"No events\"); }\n"
    // Listing asked every row: the remembered one is told again.
    "  focusAt = ev.event < ev.count ? ev.event : 0;\n"
    "  if (ev.count > 0) { Msg.start(7, 6); Msg.send(eventTrack, focusAt); Msg.end(\"name\", \"race\", \"locked\"); }\n"
    "  trace(\"events of track \" + eventTrack + \": \" + ev.count + \", at \" + focusAt);\n"
    "  return rows;\n"
    "}\n"
    "function eventFocus() {\n"
    "  if (eventRaces.length == 0) { showPictures(-1, -1, -1, new Array()); return; }\n"
    "  var race = eventRaces[focusAt];\n"
    "  Msg.start(7, 6); Msg.send(eventTrack, focusAt); Msg.end(\"name\", \"race\", \"locked\");\n"
    "  Msg.start(38, 0); Msg.send(race); var pic = Msg.end(\"v\");\n"
    "  var d = raceData(eventTrack, race);\n"
    // The race's details take the logo's place under the picture.
    "  showPictures(-1, pic, -1, new Array(milesText(d.miles), lapsText(d.laps), d.time,\n"
    "    eventLocked[focusAt] ? \"Locked\" : groups((\"\" + d.seats).split(\" \")[0]) + \" seats\"));\n"
    "}\n"
    "function chooseTrack(row) {\n"
    "  eventTrack = trackIds[row];\n"
    "  _global.MasterFlow.push(\"events\");\n"
    "}\n"
    "function chooseEvent(row) {\n"
    "  if (eventRaces.length == 0) { trace(\"track \" + eventTrack + \" has no events\"); return; }\n"
    "  if (eventLocked[row]) { trace(\"event \" + (row + 1) + \" is locked\"); return; }\n"
    "  var race = eventRaces[row]; var d = raceData(eventTrack, race);\n"
    "  trace(\"track \" + d.full + \", \" + d.miles + \", \" + d.laps + \", \" + d.time);\n"
    "  Msg.start(7, 2); Msg.send(race); Msg.end();\n"
    "  trace(\"race \" + race);\n"
    "  _global.MasterFlow.push(\"players\");\n"
    "}\n"
    "function chooseDriver(row) {\n"
    "  Msg.start(8, 5); Msg.send(dselPlayer, row); var r = Msg.end(\"name\", \"driver\", \"series\", \"state\", \"number\");\n"
    "  if (r.state == 2) { trace(\"driver \" + r.driver + \" is taken\"); return; }\n"
    "  driverFocus();\n"
    "  if (scheme.locked) { trace(\"paint \" + (schemeAt + 1) + \" is locked\"); return; }\n"
    "  Msg.start(8, 2); Msg.send(dselPlayer, row, 0); Msg.end();\n"
    "  trace(\"player \" + (dselPlayer + 1) + \" drives \" + r.name + \" #\" + r.number + \" paint \" + scheme.name);\n"
    "  shownRow = -1; scheme = new Object();\n"
    "  dselPlayer = dselPlayer + 1;\n"
    "  if (dselPlayer < numPlayers) { focusAt = 0; showScreen(\"drivers\"); return; }\n"
    "  Msg.start(8, 13); Msg.send(); var all = Msg.end(\"all\");\n"
    "  trace(\"all players assigned \" + all);\n"
    "  if (!modeDriversDone()) { _global.MasterFlow.push(\"setup\"); }\n"
    "}\n"
    // The trophies on show, by their titles.
    "function trophyViewRows() {\n"
    "  var rows = new Array();\n"
    "  for (var i = 0; i < viewTrophyIds.length; i++) {\n"
    "    Msg.start(69, 1); Msg.send(viewTrophyIds[i]); var x = Msg.end(\"a\", \"b\", \"c\");\n"
    "    rows.push(x.b != \" \" && x.b != \"\" ? x.b : (viewTrophyIds[i] == 40 ? \"Victory Trophy\" : trophyName(viewTrophyIds[i])));\n"
    "  }\n"
    "  return rows;\n"
    "}\n"
    "function chooseSetup(row) {\n"
    "  if (row == 0) {\n"
    "    turnWedge();\n"
    "    var keep = focusAt; showScreen(\"setup\"); focusAt = keep; showFocus();\n"
    "  } else if (row == 10) {\n"
    "    trace(\"quick race with \" + numPlayers + \" players\");\n"
    "    Msg.start(8, 1); Msg.send(); Msg.end();\n"
    "    Msg.start(7, 3); Msg.send(); Msg.end();\n"
    "    Msg.start(0, 0); Msg.send(); Msg.end();\n"
    "  }\n"
    "}\n"
    // The prologue from the extras: started from here (0), so it comes back
    // to the main menu; the pad with the exclusive channel drives it (pad 0
    // when none holds it).
    "function startPrologue() {\n"
    "  Msg.start(60, 7); Msg.send(0); Msg.end();\n"
    "  Msg.start(999, 13); Msg.send(); var ch = Msg.end(\"channel\"); if (ch < 0 || ch > 4) { ch = 0; }\n"
    "  trace(\"prologue on pad \" + ch);\n"
    "  Msg.start(60, 0); Msg.send(ch); Msg.end();\n"
    "}\n"
    "function choose(name, row) {\n"
    "  var item = screenRows[name][row];\n"
    "  trace(\"choose \" + name + \" \" + item);\n"
    "  if (modeChoose(name, row)) { return; }\n"
    "  if (name == \"main\") {\n"
    "    if (item == \"Options\") { _global.MasterFlow.push(\"options\"); }\n"
    // The quick-race group starts here (game mode 0), before the track is
    // chosen: the race id's sessions follow the mode, and leaving the track
    // screen moves that group on.
    "    if (item == \"Quick Race\") { Msg.start(8, 15); Msg.send(1); Msg.end(); _global.MasterFlow.push(\"series\"); }\n"
    "    if (item == \"Memory Card\") { Msg.start(302, 0); Msg.send(); Msg.end(); _global.MasterFlow.push(\"card\"); }\n"
    "    if (item == \"Extras\") { _global.MasterFlow.push(\"extras\"); }\n"
    "    if (item == \"Season\") { _global.MasterFlow.push(\"season\"); }\n"
    "    careerOpen(item);\n"
    "    if (item == \"Speed Zone\") { Msg.start(0, 14); Msg.send(); Msg.end(); _global.MasterFlow.push(\"szones\"); }\n"
    "    if (item == \"Create-a-Car\") { cacOpen(); }\n"
    "  } else if (name == \"cac\") {\n"
    "    cacChoose(row);\n"
    "  } else if (cadNames[name] == true) {\n"
    "    cadChoose(name, row);\n"
    "  } else if (careerNames[name] == true) {\n"
    "    careerChoose(name, row);\n"
    "  } else if (name == \"season\") {\n"
    "    _global.MasterFlow.push(\"standings\");\n"
    "  } else if (name == \"szones\") {\n"
    "    if (zoneTypes.length > 0) { zoneType = zoneTypes[row]; _global.MasterFlow.push(\"szlevels\"); }\n"
    "  } else if (name == \"szlevels\") {\n"
    "    chooseLevel(row);\n"
    "  } else if (name == \"card\") {\n"
    "    Msg.start(301, 13); Msg.send(row == 1 ? 1 : 0); Msg.end(); cardLoading = row == 1;\n"
    "    Msg.start(301, 8); Msg.send(); Msg.end();\n"
    // Mount and read the card; a save then goes on and the card is read again.
    "    cardRun(row == 0 ? new Array(2, 0, 3, 0) : new Array(2, 0));\n"
    "    _global.MasterFlow.push(\"saves\");\n"
    "  } else if (name == \"saves\") {\n"
    // Load: A on a file reads it (once the card's list is in).
    "    Msg.start(301, 1); Msg.send(); var info = Msg.end(\"files\", \"status\");\n"
    // The card is looked at again and mounted anew first: the first mount of
    // the card's screens counts as the card put in, which a load would take
    // for a card swapped during use.
    "    if (cardLoading && cardSteps.length == 0 && row < info.files) {\n"
    "      Msg.start(301, 9); Msg.send(); Msg.end(\"present\");\n"
    "      cardFile = row; var load = new Array(); load.push(2); load.push(7); cardRun(load);\n"
    "    }\n"
    "  } else if (name == \"options\") {\n"
    "    var opened = openSetting(item); if (opened != \"\") { _global.MasterFlow.push(opened); }\n"
    "    if (item == \"Favorite Driver\") { _global.MasterFlow.push(\"favorite\"); }\n"
    "  } else if (name == \"favorite\") {\n"
    "    chooseFavorite(row);\n"
    "  } else if (name == \"series\") {\n"
    "    setProp(13, 0, row); trace(\"series \" + row); _global.MasterFlow.push(\"difficulty\");\n"
    "  } else if (name == \"difficulty\") {\n"
    "    setProp(13, 2, row); _global.MasterFlow.push(\"length\");\n"
    "  } else if (name == \"length\") {\n"
    "    setProp(13, 4, row); trace(\"length \" + prop(13, 3)); _global.MasterFlow.push(\"track\");\n"
    "  } else if (name == \"track\") {\n"
    "    chooseTrack(row);\n"
    "  } else if (name == \"events\") {\n"
    "    chooseEvent(row);\n"
    "  } else if (name == \"players\") {\n"
    "    numPlayers = row + 1;\n"
    "    Msg.start(8, 14); Msg.send(numPlayers); Msg.end();\n"
    "    Msg.start(8, 17); Msg.send(0, 1, 2, 3); Msg.end();\n"
    "    Msg.start(999, 11); Msg.send(0); Msg.end();\n"
    "    Msg.start(8, 0); Msg.send(); Msg.end();\n"
    "    dselPlayer = 0; _global.MasterFlow.push(\"drivers\");\n"
    "  } else if (name == \"drivers\") {\n"
    "    chooseDriver(row);\n"
    "  } else if (name == \"setup\") {\n"
    "    chooseSetup(row);\n"
    "  } else if (name == \"display\" || name == \"controller\" || name == \"audio\" || name == \"assists\") {\n"
    "    chooseSetting(name, row);\n"
    "  } else if (name == \"extras\") {\n"
    "    if (item == \"Credits\") { _global.MasterFlow.push(\"credits\"); }\n"
    "    else if (item == \"Garage\") { _global.MasterFlow.push(\"garage\"); }\n"
    "    else if (item == \"Trophies\") { screenRows.trophyview = trophyViewRows(); _global.MasterFlow.push(\"trophyview\"); }\n"
    "    else if (item == \"Prologue\") { startPrologue(); }\n"
    "    else { rewardOpen(item); }\n"
    "  } else if (rewardNames[name] == true) {\n"
    "    rewardChoose(name, row);\n"
    "  }\n"
    "}\n"
    // Attract mode: the start screen and the main menu count idle time; when
    // the demo timer runs out the demo race starts.
    "function idleCheck() {\n"
    "  if (popShown) { return; }\n"
    "  var top = _global.MasterFlow.top();\n"
    "  if (top != \"start\" && top != \"main\") { return; }\n"
    // One name answers the value itself.
    "  Msg.start(65, 3); Msg.send(); var due = Msg.end(\"due\");\n"
    "  if (due) { clearInterval(idleTimer); trace(\"attract mode\"); mainSceneDown(); Msg.start(65, 4); Msg.send(); Msg.end(); }\n"
    "}\n"
    "var keys = new Object();\n"
    "keys.onKeyDown = function() {\n"
    "  var code = Key.getCode();\n"
    "  Msg.start(65, 2); Msg.send(); Msg.end();\n"
    "  if (_global.popupKey(code)) { return; }\n"
    "  var top = _global.MasterFlow.top();\n"
    "  if (top == \"start\") {\n"
    "    if (code == 301 || code == 302) {\n"
    "      Msg.start(999, 4); Msg.send(1); Msg.end();\n"
    "      _global.MasterFlow.push(\"main\");\n"
    "    }\n"
    "    return;\n"
    "  }\n"
    "  if (careerNames[top] == true && careerKey(top, code)) { return; }\n"    "  if (modeKey(top, code)) { return; }\n"
    "  if (code == 38 && focusAt > 0) { focusAt = focusAt - 1; showFocus(); }\n"
    "  else if (code == 40 && focusAt < rowCount - 1) { focusAt = focusAt + 1; showFocus(); }\n"
    "  else if (code == 302 && rowCount > 0) { choose(top, focusAt); }\n"
    "  else if (top == \"drivers\" && (code == 37 || code == 39)) { stepScheme(code == 37 ? -1 : 1); }\n"
    "  else if (top == \"drivers\" && code == 305) { switchCategory(); }\n"
    "  else if (top == \"plates\" && (code == 37 || code == 39)) { platePage(code == 37 ? -1 : 1); }\n"
    "  else if (top == \"cac\" && (code == 37 || code == 39)) { cacStep(focusAt, code == 37 ? -1 : 1); }\n"
    "  else if (top == \"cac\" && code == 303) { cacFineInput(); }\n"
    "  else if (cadNames[top] == true && (code == 37 || code == 39)) { cadStep(top, focusAt, code == 37 ? -1 : 1); }\n"
    "  else if (top == \"drivers\" && code == 303 && rowCount > 0) { driverFocus(); _global.MasterFlow.push(\"driverinfo\"); }\n"
    "  else if (code == 304 && top == \"saves\" && cardSteps.length > 0) { return; }\n"
    "  else if (code == 304 && top != \"main\") {\n"
    "    _global.MasterFlow.pop();\n"
    "    if (top == \"card\") { Msg.start(302, 1); Msg.send(); Msg.end(); }\n"
    "    closeSetting(top); rewardLeave(top);\n"
    "    modeLeave(top);\n"
    "    if (careerNames[top] == true) { careerClosed(top); }\n"
    "    if (top == \"szones\") { Msg.start(0, 27); Msg.send(); Msg.end(); }\n"
    "    if (top == \"drivers\") { leaveScheme(); shownRow = -1; Msg.start(8, 4); Msg.send(dselPlayer); Msg.end(); }\n"
    "    if (top == \"driverinfo\") { Msg.start(50, 2); Msg.send(); Msg.end(); }\n"
    "    if (top == \"favorite\") { Msg.start(53, 1); Msg.send(); Msg.end(); }\n"
    "    if (top == \"cac\") { cacClose(); }\n"
    "    if (cadNames[top] == true) { cadLeave(top); }\n"
    "  }\n"
    "};\n"
    "Key.addListener(keys);\n"
    // The now-playing popup: the host calls these as a song starts and ends.
    // The host calls these outside any timeline: the band's state is the root's.
    "brellTimed = false;\n"
    "_global.ShowBrell = function(artist, song, album) {\n"
    "  var r = _global.popRoot; r.brellLine = song + \"  -  \" + artist; r.brellBand._visible = true;\n"
    "  if (r.brellTimed) { clearInterval(r.brellTimer); }\n"
    "  r.brellTimer = setInterval(_global.HideBrell, 5000); r.brellTimed = true;\n"
    "};\n"
    "_global.HideBrell = function() {\n"
    "  var r = _global.popRoot; r.brellLine = \" \"; r.brellBand._visible = false;\n"
    "  if (r.brellTimed) { clearInterval(r.brellTimer); r.brellTimed = false; }\n"
    "};\n"
    "brellBand._visible = false;\n"
    "Msg.start(66, 0); Msg.send(); var st = Msg.end(\"press\", \"notice\");\n"
    "startPress = st.press; startNotice = st.notice;\n"
    "Msg.start(65, 2); Msg.send(); Msg.end();\n"
    "var idleTimer = setInterval(idleCheck, 500);\n"
    "_global.MasterFlow.push(\"start\");\n"
    "modeReturn();\n"
    // Back from a race (start was pressed this session): the main menu, never
    // the title screen.
    "Msg.start(999, 5); Msg.send(); var startDone = Msg.end(\"pressed\");\n"
    "if (startDone && _global.MasterFlow.top() == \"start\") { _global.MasterFlow.push(\"main\"); }\n"
    "stop();\n";

// Three image slots for the pictures, faded in over 8 frames (no branch:
// each compiled piece numbers its labels from the start).
std::string PictureSlots() {
  std::string s = Js("var ids = new Array();");
  for (int i = 0; i < 3; ++i) s += "\nGetUrl \"FSCommand:fenraImage\" \"init\"\n" + Js("ids.push(extern.fenraImageID);");
  return s + "\n" +
         Js("carPic._nID = ids[0]; trackPic._nID = ids[1]; logoPic._nID = ids[2];\n"
            "extern.fenraImageID = ids[0]; extern.fenraImageFadeFrames = 8;\n"
            "extern.fenraImageID = ids[1]; extern.fenraImageFadeFrames = 8;\n"
            "extern.fenraImageID = ids[2]; extern.fenraImageFadeFrames = 8;") +
         "\n";
}

std::string Root(const std::string& name) {
  std::string s = "movie \"" + name + "\"\nms 33\n" + kFonts +
                  "shape bandShape rect 0 0 854 56 fill #203050\n"
                  "shape stripe rect 0 0 854 4 fill #F0C040\n"
                  "shape backdrop rect 0 0 854 480 fill #101828\n"
                  "shape barShape rect 0 0 420 34 fill #3060C0\n"
                  "sprite band { frame { place bandShape depth 1 } }\n"
                  "sprite bar { frame { place barShape depth 1 } }\n"
                  "shape helpBand rect 0 0 854 40 fill #182438\n"

                  "text headerText box 0 0 600 32 font title height 24 color #FFF0F0F0 var \"header\" init \"\"\n"
                  "text helpField box 0 0 780 28 font body height 20 color #FFC0C8D8 var \"helpText\" init \"\"\n"
                  "text pressTextField box 0 0 854 32 font title height 24 center color #FFF0C040 var \"pressText\" "
                  "init \"\"\n"
                  "text noticeTextField box 0 0 854 28 font body height 20 center color #FFA0A8B8 var \"noticeText\" "
                  "init \"\"\n";
  for (int i = 0; i < 9; ++i)
    s += "text rowText" + std::to_string(i) + " box 0 0 400 30 font body height 20 color #FFFFFFFF var \"row" +
         std::to_string(i) + "\" init \"\"\n";
  // The now-playing band: the song the front end's music plays, over the
  // help band for a few seconds.
  s += "shape brellShape rect 0 0 854 40 fill #FF182438\n"
       "sprite brellPanel { frame { place brellShape depth 1 } }\n"
       "text brellField box 0 0 607 28 font body height 20 color #FFF0C040 var \"brellLine\" init \"\"\n";
  // Pictures and their lines beside the list (x 600 to 728), at the
  // pictures' own size.
  s += "shape picShape rect 0 0 128 64 fill #FFFFFF\n"
       "control carPicture \"fenraImage\" picShape { _nLib 11; _nItem 65535 }\n"
       "control trackPicture \"fenraImage\" picShape { _nLib 4; _nItem 65535 }\n"
       "control logoPicture \"fenraImage\" picShape { _nLib 2; _nItem 65535 }\n"
       // The 3D objects' placeholders show nothing of their own.
       "shape clearShape rect 0 0 8 8 fill #00000000\n"
       "control car3D \"3DModel_0\" clearShape\n"
       "control trophy3D \"3DModel_1\" clearShape\n";
  // The lightning browser's video, and a clip whose frames send the video
  // control its play and stop (scripts have no command call of their own).
  s += "shape vidShape rect 0 0 128 80 fill #FFFFFF\n"
       "control challengeVideo \"fenraFmv\" vidShape\n"
       "sprite fmvKick {\n"
       "  frame { actions { Stop } }\n"
       "  frame { actions { GetUrl \"FSCommand:fenraFmv\" \"play\"; Stop } }\n"
       "  frame { actions { GetUrl \"FSCommand:fenraFmv\" \"stop\"; Stop } }\n"
       "}\n";
  // The lines beside the list: to the 4:3 picture's edge, down to the help band.
  s += "text sideText box 0 0 147 246 font body height 20 multiline wordwrap color #FFC0C8D8 var \"sideAll\" "
       "init \"\"\n";
  // Colour swatches at the right end of the rows (create-a-car's colours).
  s += "shape swatchShape rect 0 0 60 22 fill #FFFFFF\n"
       "sprite swatch { frame { place swatchShape depth 1 } }\n";
  // The car set-up's meter bars: the player's, the track default's under it.
  s += "shape meterShape rect 0 0 128 8 fill #F0C040\n"
       "shape meterDefShape rect 0 0 128 6 fill #8090A0\n"
       "sprite meterBar { frame { place meterShape depth 1 } }\n"
       "sprite meterDefBar { frame { place meterDefShape depth 1 } }\n";
  s += PopupCharacters();
  // The stage is 854 wide; a 4:3 picture shows x 107 to 747, so every
  // text stays inside that.
  s += "frame {\n  background #101828\n"
       "  place backdrop depth 0 at 0 0\n"
       "  place band depth 1 name \"headerBar\" at 0 16\n"
       "  place stripe depth 2 at 0 72\n"
       "  place headerText depth 3 at 140 28\n"
       "  place bar depth 4 name \"focusBar\" at 170 96\n";
  for (int i = 0; i < 9; ++i)
    s += "  place rowText" + std::to_string(i) + " depth " + std::to_string(5 + i) + " at 180 " +
         std::to_string(98 + i * 36) + "\n";
  s += "  place helpBand depth 15 at 0 436\n"
       "  place helpField depth 16 at 140 442\n"
       "  place pressTextField depth 17 at 0 300\n"
       "  place noticeTextField depth 18 at 0 400\n"
       "  place brellPanel depth 20 name \"brellBand\" at 0 436\n"
       "  place brellField depth 21 at 140 442\n"
       "  place carPicture depth 22 name \"carPic\" at 600 100\n"
       "  place trackPicture depth 23 name \"trackPic\" at 600 100\n"
       "  place logoPicture depth 24 name \"logoPic\" at 600 180\n"
       "  place car3D depth 29 name \"car3DModel\" at 600 100\n"
       "  place trophy3D depth 19 name \"trophy3DModel\" at 600 100\n"
       "  place challengeVideo depth 60 name \"challengeVid\" at 600 100\n"
       "  place fmvKick depth 61 name \"fmvKick\" at 0 0\n";
  s += "  place sideText depth 25 name \"sideBlock\" at 600 184\n";
  for (int i = 0; i < 5; ++i)
    s += "  place meterBar depth " + std::to_string(40 + 2 * i) + " name \"meter" + std::to_string(i) + "\" at 600 " +
         std::to_string(250 + i * 26) + "\n  place meterDefBar depth " + std::to_string(41 + 2 * i) + " name \"meterDef" +
         std::to_string(i) + "\" at 600 " + std::to_string(259 + i * 26) + "\n";
  for (int i = 0; i < 9; ++i)
    s += "  place swatch depth " + std::to_string(70 + i) + " name \"swatch" + std::to_string(i) + "\" at 500 " +
         std::to_string(102 + i * 36) + "\n";
  s += PopupPlace(30) + "  actions { " + PictureSlots() + Js(std::string(kPopupScript) + kRootScript) + " }\n}\n";
  return s;
}

// ---- settings -------------------------------------------------------------------------------
// The five settings screens as a movie of their own, for a race's pause
// menu: the same stage as the front end's (header, nine rows, help), a hub
// of the five screens, B on the hub calls _global.SettingsClosed when its
// host set one. It keeps its own screen stack and touches no _global state.
const char* kSettingsMovieScript =
    "var listStage = this;\n"
    "var screenTitle = new Object(); var screenRows = new Object(); var screenHelp = new Object();\n"
    "screenTitle.settings = \"Settings\"; screenHelp.settings = \"A Select   B Back\";\n"
    "screenRows.settings = new Array(\"Display\", \"Controller\", \"Audio\", \"Music\", \"Assists\");\n"
    "addSettingScreens();\n"
    "var stack = new Array(); var focusStack = new Array();\n"
    "function focusMoved() { }\n"
    "function showScreen(name) {\n"
    "  header = screenTitle[name]; helpText = screenHelp[name];\n"
    "  if (settingNames[name] == true) { screenRows[name] = settingRows(name); }\n"
    "  showRows(screenRows[name]);\n"
    "  trace(\"settings screen \" + name);\n"
    "}\n"
    "function push(name) { focusStack.push(focusAt); focusAt = 0; stack.push(name); showScreen(name); }\n"
    "function pop() {\n"
    "  var left = stack.pop(); focusAt = focusStack.pop(); closeSetting(left); showScreen(stack[stack.length - 1]);\n"
    "}\n"
    "var keys = new Object();\n"
    "keys.onKeyDown = function() {\n"
    "  var code = Key.getCode(); var top = stack[stack.length - 1];\n"
    "  if (code == 38 && focusAt > 0) { focusAt = focusAt - 1; showFocus(); }\n"
    "  else if (code == 40 && focusAt < rowCount - 1) { focusAt = focusAt + 1; showFocus(); }\n"
    "  else if (code == 302 && top == \"settings\") {\n"
    "    var opened = openSetting(screenRows.settings[focusAt]); if (opened != \"\") { push(opened); }\n"
    "  }\n"
    "  else if (code == 302 && rowCount > 0 && top != \"music\") { chooseSetting(top, focusAt); }\n"
    "  else if (code == 304 && stack.length > 1) { pop(); }\n"
    "  else if (code == 304 && _global.SettingsClosed != undefined) {\n"
    // The host unloads the movie: its keys go with it.
    "    trace(\"settings closed\"); Key.removeListener(keys); _global.SettingsClosed();\n"
    "  }\n"
    "  else if (code == 304) { trace(\"settings closed\"); }\n"
    "};\n"
    "Key.addListener(keys);\n"
    "push(\"settings\");\n"
    "stop();\n";

// The car set-up for a race weekend's hub: the front end's set-up values on
// the same stage; A on the wedge turns it, B calls _global.CarSetupClosed.
const char* kCarSetupMovieScript =
    "var listStage = this;\n"
    "function focusMoved() { }\n"
    "function showSetup() {\n"
    "  header = \"Car Setup\"; helpText = \"A Change   B Back\"; showRows(setupValueRows());\n"
    "  trace(\"car setup \" + allRows[0]);\n"
    "}\n"
    "var keys = new Object();\n"
    "keys.onKeyDown = function() {\n"
    "  var code = Key.getCode();\n"
    "  if (code == 38 && focusAt > 0) { focusAt = focusAt - 1; showFocus(); }\n"
    "  else if (code == 40 && focusAt < rowCount - 1) { focusAt = focusAt + 1; showFocus(); }\n"
    "  else if (code == 302 && focusAt == 0) { turnWedge(); showSetup(); }\n"
    "  else if (code == 304) {\n"
    "    trace(\"car setup closed\"); Key.removeListener(keys);\n"
    "    if (_global.CarSetupClosed != undefined) { _global.CarSetupClosed(); }\n"
    "  }\n"
    "};\n"
    "Key.addListener(keys);\n"
    "showSetup();\n"
    "stop();\n";

// A list movie of its own: header, nine rows that scroll, help.
std::string ListMovie(const std::string& name, const std::string& script) {
  std::string s = "movie \"" + name + "\"\nms 33\n" + kFonts +
                  "shape bandShape rect 0 0 854 56 fill #203050\n"
                  "shape stripe rect 0 0 854 4 fill #F0C040\n"
                  "shape backdrop rect 0 0 854 480 fill #101828\n"
                  "shape barShape rect 0 0 420 34 fill #3060C0\n"
                  "sprite band { frame { place bandShape depth 1 } }\n"
                  "sprite bar { frame { place barShape depth 1 } }\n"
                  "shape helpBand rect 0 0 854 40 fill #182438\n"
                  "text headerText box 0 0 600 32 font title height 24 color #FFF0F0F0 var \"header\" init \"\"\n"
                  "text helpField box 0 0 780 28 font body height 20 color #FFC0C8D8 var \"helpText\" init \"\"\n";
  for (int i = 0; i < 9; ++i)
    s += "text rowText" + std::to_string(i) + " box 0 0 400 30 font body height 20 color #FFFFFFFF var \"row" +
         std::to_string(i) + "\" init \"\"\n";
  s += "frame {\n  background #101828\n"
       "  place backdrop depth 0 at 0 0\n"
       "  place band depth 1 name \"headerBar\" at 0 16\n"
       "  place stripe depth 2 at 0 72\n"
       "  place headerText depth 3 at 140 28\n"
       "  place bar depth 4 name \"focusBar\" at 170 96\n";
  for (int i = 0; i < 9; ++i)
    s += "  place rowText" + std::to_string(i) + " depth " + std::to_string(5 + i) + " at 180 " +
         std::to_string(98 + i * 36) + "\n";
  s += "  place helpBand depth 15 at 0 436\n"
       "  place helpField depth 16 at 140 442\n"
       "  actions { " +
       Js(std::string("extern.Loading = \"0\";\n") + kListScript + script) + " }\n}\n";
  return s;
}

std::string Settings() {
  return ListMovie("screens/temp/settings", std::string(kSettingsScript) + kSettingsMovieScript);
}
std::string CarSetup() { return ListMovie("screens/temp/carsetup", std::string(kCarSetupScript) + kCarSetupMovieScript); }

// ---- credits ------------------------------------------------------------------------------
// Nine lines on screen; a new line rolls in every 20 frames from the
// credits handler until it answers the end.
std::string Credits() {
  std::string s = std::string("movie \"screens/temp/Credits\"\nms 33\n") + kFonts;
  for (int i = 0; i < 9; ++i)
    s += "text line" + std::to_string(i) + " box 0 0 700 30 font body height 20 center color #FFF0F0F0 var \"l" +
         std::to_string(i) + "\" init \"\"\n";
  s += "frame {\n";
  for (int i = 0; i < 9; ++i)
    s += "  place line" + std::to_string(i) + " depth " + std::to_string(1 + i) + " at 77 " +
         std::to_string(96 + i * 36) + "\n";
  s += "  actions { " +
       Js("_global.creditsRoot = this; var lines = new Array(); var ended = false; var shown = 0;\n"
          "Msg.start(58, 0); Msg.send(); Msg.end(\"mode\");\n"
          "function roll() {\n"
          "  if (ended) { return; }\n"
          "  Msg.start(58, 3); Msg.send(); var r = Msg.end(\"text\", \"type\");\n"
          "  if (r.type == -1) { ended = true; trace(\"credits end after \" + shown); return; }\n"
          "  shown = shown + 1;\n"
          "  lines.push(r.text); if (lines.length > 9) { lines.shift(); }\n"
          "  for (var i = 0; i < 9; i++) { _global.creditsRoot[\"l\" + i] = i < lines.length ? lines[i] : \" \"; }\n"
          "}\n"
          "setInterval(roll, 660);\n"
          "stop();") +
       " }\n}\n";
  return s;
}

// ---- attract overlay ----------------------------------------------------------------------
// Over the demo race: its name and "Press START" (the name inside the 4:3
// picture's x 107 to 747 of the 854-wide stage). It listens to no button: in
// a demo race the input manager gives every controller to the race's demo
// handler, which ends the demo (race stage 47), so a key listener here would
// never hear a press.
std::string Attract() {
  return std::string("movie \"screens/temp/loaderdemo\"\nms 33\n") + kFonts +
         "shape band rect 0 0 854 40 fill #C0101828\n"
         "text demoName box 0 0 600 30 font body height 20 color #FFF0F0F0 var \"raceName\" init \"\"\n"
         "text demoPress box 0 0 854 32 font title height 24 center color #FFF0C040 var \"press\" init \"Press START\"\n"
         "frame {\n  place band depth 1 at 0 420\n  place demoName depth 2 at 147 426\n"
         "  place demoPress depth 3 at 0 60\n  actions { " +
         InGameContractAsm() + "\n" +
         Js("extern.Loading = \"0\";\n"
            "Msg.start(65, 0); Msg.send(); var d = Msg.end(\"racers\", \"series\", \"name\");\n"
            "raceName = d.name;\n"
            "stop();") +
         " }\n}\n";
}

// ---- UI transition ------------------------------------------------------------------------
// A band sweeps across; covered at the 8th frame, done at the 16th. The
// root loops over two frames whose actions count (no enter-frame events).
std::string Transitions() {
  std::string s = "movie \"screens/temp/transitions\"\nms 33\nshape sweep rect 0 0 900 480 fill #101828\n"
                  "sprite wipe {\n";
  for (int f = 0; f < 16; ++f) {
    const int x = f < 8 ? -900 + (f + 1) * 113 : (f - 7) * 113;
    s += f == 0 ? "  frame { place sweep depth 1 at " + std::to_string(x) + " 0 }\n"
                : "  frame { move depth 1 at " + std::to_string(x) + " 0" + (f == 15 ? "; actions { Stop }" : "") +
                      " }\n";
  }
  const std::string count =
      "n = n + 1;\n"
      "if (n == 8) { Msg.start(52, 0); Msg.send(); Msg.end(); }\n"
      "if (n == 16) { Msg.start(52, 2); Msg.send(); Msg.end(); }\n";
  s += "}\nframe {\n  place wipe depth 1 name \"wipe\" at 0 0\n  actions { " +
       Js("if (n == undefined) { n = 0; }\n" + count) + " }\n}\nframe { actions { " + Js(count) + " } }\n";
  return s;
}

}  // namespace

std::string FrontEndRootScript() { return kRootScript; }

std::vector<std::pair<std::string, std::vector<std::string>>> FrontEndGroups() {
  std::vector<std::string> fe;
  for (const char* n : {"screens/temp/loader", "screens/temp/loaderstory", "screens/temp/loaderseason",
                        "screens/temp/loaderlight", "screens/temp/loaderszone", "screens/temp/loaderstoryset"})
    fe.push_back(Root(n));
  fe.push_back(Credits());
  return {{"UIBOOT.DAT", {Boot()}},
          {"UIFE.DAT", fe},
          {"UITRANS.DAT", {Transitions(), Attract()}},
          {"UISETTNG.DAT", {Settings(), CarSetup()}}};
}

}  // namespace vuiproj
