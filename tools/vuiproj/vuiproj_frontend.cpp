// The front end's movies: the boot loader with the listener popup, the
// front-end root (one source, five names) with its screen stack, shared
// components and screens, the credits roll, the demo's attract overlay and
// the UI transition.
#include <string>
#include <vector>

#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace vuiproj {

namespace {

std::string Js(const std::string& script) {
  std::string assembly, error;
  // A script that does not translate leaves an instruction the assembler
  // refuses, so the movie's build fails with the reason.
  if (!vmvc::CompileScript(script, &assembly, &error)) return "ScriptError \"" + error + "\"";
  return assembly;
}

// ---- shared components ----------------------------------------------------------------------
// Fonts: the sample disc's body font at 20 and its outline font at 24.
constexpr const char* kFonts = "font body \"Velo Sans\"\nfont title \"Velo Sans Outline\"\n";

// The yes/no popup the listener shows: a panel, a title, a text and up to
// three buttons with a focus bar. Characters only; PopupPlace places them.
std::string PopupCharacters() {
  std::string s =
      // Scripts move and hide sprites only, so each shape has one.
      "shape popPanelShape rect 0 0 520 220 fill #E0182840\n"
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
      "loadingField._alpha = 40 + (counter % 30) * 2;\n"
      "label = \"Loading \" + counter;\n";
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

// ---- front-end root -------------------------------------------------------------------------
// The screens are data on one stage: a header, a focus list of up to nine
// rows, a help bar, and the start screen's own texts. _global.MasterFlow
// keeps the stack of shown screens; B pops, A acts on the focused row.
const char* kRootScript =
    "extern.Loading = \"0\";\n"
    "var screenTitle = new Object(); var screenRows = new Object(); var screenHelp = new Object();\n"
    "screenTitle.start = \"\"; screenRows.start = new Array(); screenHelp.start = \"\";\n"
    "screenTitle.main = \"Main Menu\";\n"
    "screenRows.main = new Array(\"Quick Race\", \"Season\", \"Career\", \"Lightning\", \"Speed Zone\",\n"
    "  \"Create-a-Car\", \"Options\", \"Memory Card\", \"Extras\");\n"
    "screenHelp.main = \"A Select\";\n"
    "screenTitle.options = \"Options\";\n"
    "screenRows.options = new Array(\"Display\", \"Controller\", \"Audio\", \"Music\", \"Assists\", \"Difficulty\");\n"
    "screenHelp.options = \"A Select   B Back\";\n"
    "screenTitle.card = \"Memory Card\";\n"
    "screenRows.card = new Array(\"Save\", \"Load\");\n"
    "screenHelp.card = \"A Select   B Back\";\n"
    "screenTitle.saves = \"Saved Games\"; screenRows.saves = new Array(); screenHelp.saves = \"A Choose   B Back\";\n"
    "screenTitle.extras = \"Extras\";\n"
    "screenRows.extras = new Array(\"Credits\");\n"
    "screenHelp.extras = \"A Select   B Back\";\n"
    "screenTitle.credits = \"Credits\"; screenRows.credits = new Array(); screenHelp.credits = \"B Back\";\n"
    "var focusAt = 0; var rowCount = 0;\n"
    // Focus list: rows 0-8, the bar under the focused one.
    "function showRows(rows) {\n"
    "  rowCount = rows.length; if (rowCount > 9) { rowCount = 9; }\n"
    "  for (var i = 0; i < 9; i++) { _root[\"row\" + i] = i < rowCount ? rows[i] : \" \"; }\n"
    "  if (focusAt >= rowCount) { focusAt = 0; }\n"
    "  showFocus();\n"
    "}\n"
    "function showFocus() { focusBar._visible = rowCount > 0; focusBar._y = 96 + focusAt * 36; }\n"
    "function showScreen(name) {\n"
    "  header = screenTitle[name]; helpText = screenHelp[name];\n"
    "  var onStart = name == \"start\";\n"
    "  pressText = onStart ? startPress : \" \"; noticeText = onStart ? startNotice : \" \"; headerBar._visible = !onStart;\n"
    "  if (name == \"saves\") { showRows(cardSteps.length > 0 ? new Array(\"Checking the Memory Card...\") : listSaves()); }\n"
    "  else { showRows(screenRows[name]); }\n"
    "  if (name == \"credits\") { startCredits(); } else if (creditsOn) { stopCredits(); }\n"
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
    "function choose(name, row) {\n"
    "  var item = screenRows[name][row];\n"
    "  trace(\"choose \" + name + \" \" + item);\n"
    "  if (name == \"main\") {\n"
    "    if (item == \"Options\") { _global.MasterFlow.push(\"options\"); }\n"
    "    if (item == \"Memory Card\") { Msg.start(302, 0); Msg.send(); Msg.end(); _global.MasterFlow.push(\"card\"); }\n"
    "    if (item == \"Extras\") { _global.MasterFlow.push(\"extras\"); }\n"
    "  } else if (name == \"card\") {\n"
    "    Msg.start(301, 13); Msg.send(row == 1 ? 1 : 0); Msg.end();\n"
    "    Msg.start(301, 8); Msg.send(); Msg.end();\n"
    // Mount and read the card; a save then goes on and the card is read again.
    "    cardRun(row == 0 ? new Array(2, 0, 3, 0) : new Array(2, 0));\n"
    "    _global.MasterFlow.push(\"saves\");\n"
    "  } else if (name == \"extras\") {\n"
    "    if (item == \"Credits\") { _global.MasterFlow.push(\"credits\"); }\n"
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
    "  if (due) { clearInterval(idleTimer); trace(\"attract mode\"); Msg.start(65, 4); Msg.send(); Msg.end(); }\n"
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
    "  if (code == 38 && focusAt > 0) { focusAt = focusAt - 1; showFocus(); }\n"
    "  else if (code == 40 && focusAt < rowCount - 1) { focusAt = focusAt + 1; showFocus(); }\n"
    "  else if (code == 302 && rowCount > 0) { choose(top, focusAt); }\n"
    "  else if (code == 304 && top == \"saves\" && cardSteps.length > 0) { return; }\n"
    "  else if (code == 304 && top != \"main\") {\n"
    "    _global.MasterFlow.pop();\n"
    "    if (top == \"card\") { Msg.start(302, 1); Msg.send(); Msg.end(); }\n"
    "  }\n"
    "};\n"
    "Key.addListener(keys);\n"
    // The now-playing popup: the host calls these as a song starts and ends.
    "_global.ShowBrell = function(artist, song, album) {\n"
    "  var r = _global.popRoot; r.brellLine = artist + \" - \" + song; r.brellBand._visible = true;\n"
    "};\n"
    "_global.HideBrell = function() { var r = _global.popRoot; r.brellLine = \" \"; r.brellBand._visible = false; };\n"
    "brellBand._visible = false;\n"
    "Msg.start(66, 0); Msg.send(); var st = Msg.end(\"press\", \"notice\");\n"
    "startPress = st.press; startNotice = st.notice;\n"
    "Msg.start(65, 2); Msg.send(); Msg.end();\n"
    "var idleTimer = setInterval(idleCheck, 500);\n"
    "_global.MasterFlow.push(\"start\");\n"
    "stop();\n";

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
  // The now-playing band: the song the front end's music plays.
  s += "shape brellShape rect 0 0 420 34 fill #E0101828\n"
       "sprite brellPanel { frame { place brellShape depth 1 } }\n"
       "text brellField box 0 0 400 28 font body height 20 color #FFF0C040 var \"brellLine\" init \"\"\n";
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
       "  place brellPanel depth 20 name \"brellBand\" at 317 390\n"
       "  place brellField depth 21 at 327 394\n"
       "" +
       PopupPlace(30) + "  actions { " + Js(std::string(kPopupScript) + kRootScript) + " }\n}\n";
  return s;
}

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
// Over the demo race: its name and "Press START". It listens to no button: in
// a demo race the input manager gives every controller to the race's demo
// handler, which ends the demo (race stage 47), so a key listener here would
// never hear a press.
std::string Attract() {
  return std::string("movie \"screens/temp/loaderdemo\"\nms 33\n") + kFonts +
         "shape band rect 0 0 854 40 fill #C0101828\n"
         "text demoName box 0 0 700 30 font body height 20 color #FFF0F0F0 var \"raceName\" init \"\"\n"
         "text demoPress box 0 0 854 32 font title height 24 center color #FFF0C040 var \"press\" init \"Press START\"\n"
         "frame {\n  place band depth 1 at 0 420\n  place demoName depth 2 at 40 426\n"
         "  place demoPress depth 3 at 0 60\n  actions { " +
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

std::vector<std::pair<std::string, std::vector<std::string>>> FrontEndGroups() {
  std::vector<std::string> fe;
  for (const char* n : {"screens/temp/loader", "screens/temp/loaderstory", "screens/temp/loaderseason",
                        "screens/temp/loaderlight", "screens/temp/loaderszone", "screens/temp/loaderstoryset"})
    fe.push_back(Root(n));
  fe.push_back(Credits());
  return {{"UIBOOT.DAT", {Boot()}}, {"UIFE.DAT", fe}, {"UITRANS.DAT", {Transitions(), Attract()}}};
}

}  // namespace vuiproj
