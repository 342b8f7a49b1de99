// The in-game movies: the in-game root (one source under the four in-race
// loader names) with its MasterFlow, and the race HUD that the root loads
// into _level4.
#include <string>
#include <vector>

#include "vuiproj/vuiproj.h"

namespace vuiproj {

namespace {

// Builds the assembler text of the in-game movies and hands it out as one named group. Each root
// movie loads the HUD and the menus into levels of their own, then installs the shared _global
// objects through which screens are shown and hidden. The HUD text is made of drawing characters,
// one compound clip placed four times, and a script that finds those clips by instance name. At
// run time hints arrive through _global.Hint.Gauges while a 100 ms timer polls the remaining
// values, and both write into the same player clips. Names in the character text and names in the
// script are therefore one contract and have to change together.
constexpr const char* kFonts = "font body \"Velo Sans\"\nfont title \"Velo Sans Outline\"\n";
// Kept without an extension because it serves twice: Hud() uses it as the movie's own name, and
// InGameRoot() adds ".vmv" to it to load that movie. Sharing the constant keeps the two in step.
constexpr const char* kHudMovie = "screens/ig/gauges";

// ---- in-game root --------------------------------------------------------------------------
// MasterFlow moves between the in-game screens by name ("pause",
// "weekend", ...). A screen hangs itself on _global.igScreens[NAME] as an
// object with show(on); a name without a screen does nothing, so the game
// flow works before every screen exists.
const char* kContract =
    "_global.igRoot = this;\n"
    "if (_global.igScreens == undefined) { _global.igScreens = new Object(); }\n"
    "_global.igShow = function(name, on) {\n"
    "  var s = _global.igScreens[name];\n"
    "  if (s != undefined) { s.show(on); }\n"
    "};\n"
    "_global.MasterFlow = new Object();\n"
    "_global.MasterFlow.stack = new Array();\n"
    "_global.MasterFlow.top = function() {\n"
    "  var st = _global.MasterFlow.stack;\n"
    "  return st.length > 0 ? st[st.length - 1] : \"race\";\n"
    "};\n"
    // Forward: the named screen over the race (or over the screen before).
    "_global.MasterFlow.DoMoveForward = function(name) {\n"
    "  _global.MasterFlow.stack.push(name);\n"
    "  _global.igShow(name, true);\n"
    "};\n"
    // Backward: every screen above goes; the named one is shown alone.
    "_global.MasterFlow.DoMoveBackward = function(name) {\n"
    "  var st = _global.MasterFlow.stack;\n"
    "  while (st.length > 0) { _global.igShow(st.pop(), false); }\n"
    "  st.push(name);\n"
    "  _global.igShow(name, true);\n"
    "};\n"
    // Back to the race: the top screen goes.
    "_global.MasterFlow.Close = function() {\n"
    "  var st = _global.MasterFlow.stack;\n"
    "  if (st.length > 0) { _global.igShow(st.pop(), false); }\n"
    "};\n";

// The challenge roots tell the menus which game-flow message their
// press-start screen sends (22 a lightning challenge, 23 a speed-zone one).
std::string ChallengeLine(const std::string& name) {
  // The comparison is on the whole name, so a loader whose name differs by one character falls
  // through to 0, the value the two other loaders get. The names here have to match the list in
  // InGameGroups().
  const int flow = name == "screens/temp/loaderiglight" ? 22 : name == "screens/temp/loaderigszone" ? 23 : 0;
  return "_global.igChallenge = " + std::to_string(flow) + ";\n";
}

// The roots differ in just two places, the movie name in the header and the igChallenge number;
// everything else is the same text, so a change here reaches all four loaders.
std::string InGameRoot(const std::string& name) {
  return "movie \"" + name + "\"\nms 33\n" + kFonts +
         "frame {\n"
         // The HUD lives in its own level, so screens and popups can cover it;
         // the menus are popups over it.
         "  actions { GetUrl \"" + std::string(kHudMovie) + ".vmv\" \"_level4\"\n" +
         "GetUrl \"screens/ig/menus.vmv\" \"_level8\"\n" +
         Js(std::string("extern.Loading = \"0\";\n") + ChallengeLine(name) + kContract + "stop();") + " }\n}\n";
}

// ---- HUD -----------------------------------------------------------------------------------
// One HUD clip per player: the clip's own variables are what the game reads
// and writes ("GaugesExt" and the hints); its children are the gauges. The
// cluster: a rev counter dial with its needle, speed, gear and fuel, each
// labelled; beside it the lap times; above it place, lap, gap and the flag.
std::string HudCharacters() {
  // The text goes from simple to compound: shapes, sprites around one shape, the larger clips, and
  // hudClip last, after everything it places. A script's writes to a bare shape are refused, so
  // whatever the script turns, fades or scales (needle, ticks, zone hits, medal parts) is wrapped
  // in a sprite. The backs of the fuel bar and the medal bar are placed as plain shapes because
  // the script leaves them alone.
  std::string s =
      "shape panelShape rect 0 0 300 110 fill #A0101828\n"
      "shape timePanelShape rect 0 0 200 110 fill #A0101828\n"
      "shape smallPanelShape rect 0 0 380 30 fill #A0101828\n"
      "shape fuelBarShape rect 0 0 120 8 fill #F0C040\n"
      "shape fuelBackShape rect 0 0 120 8 fill #404858\n"
      "shape glowShape rect 0 0 16 16 fill #30A0F0\n"
      "shape dialRimShape ellipse 0 0 52 52 fill #FFC8D0D8\n"
      "shape dialFaceShape ellipse 0 0 49 49 fill #FF101820\n"
      "shape dialHubShape ellipse 0 0 6 6 fill #FFC8D0D8\n"
      "shape tickShape rect -1.5 -47 1.5 -38 fill #FFF0F0F0\n"
      "shape redTickShape rect -2 -47 2 -36 fill #FFE03020\n"
      "shape needleShape polygon -3 4 3 4 0 -44 fill #FFFF5020\n"
      "shape flagPoleShape rect 0 0 3 34 fill #FFC8C8C8\n"
      "shape flagGreenShape rect 0 0 34 22 fill #FF20B040\n"
      "shape flagYellowShape rect 0 0 34 22 fill #FFF0D020\n"
      "shape flagWhiteShape rect 0 0 34 22 fill #FFF8F8F8\n"
      "shape checkSquareShape rect 0 0 5.6667 5.5 fill #FF101010\n"
      "shape zoneShape rect 0 0 14 14 fill #E03020\n"
      "shape zoneBackShape rect 0 0 14 14 fill #404858\n"
      "shape medalBackShape rect 0 0 300 12 fill #404858\n"
      "shape medalGoldShape rect 0 0 100 12 fill #E0C040\n"
      "shape medalMarkShape rect 0 0 3 18 fill #FFFFFF\n"
      "shape letterShape rect 0 0 854 50 fill #000000\n"
      "sprite panel { frame { place panelShape depth 1 } }\n"
      "sprite timePanel { frame { place timePanelShape depth 1 } }\n"
      "sprite smallPanel { frame { place smallPanelShape depth 1 } }\n"
      "sprite fuelBar { frame { place fuelBarShape depth 1 } }\n"
      "sprite glow { frame { place glowShape depth 1 } }\n"
      "sprite tick { frame { place tickShape depth 1 } }\n"
      "sprite redTick { frame { place redTickShape depth 1 } }\n"
      "sprite needle { frame { place needleShape depth 1 } }\n"
      "sprite zoneHit { frame { place zoneShape depth 1 } }\n"
      "sprite zone { frame { place zoneBackShape depth 1; place zoneHit depth 2 name \"hit\" } }\n"
      "sprite medalGold { frame { place medalGoldShape depth 1 } }\n"
      "sprite medalMark { frame { place medalMarkShape depth 1 } }\n"
      "sprite letter { frame { place letterShape depth 1 } }\n";
  // The rev counter: 0 to 10,000 rpm over 240 degrees, a tick a thousand,
  // the last two red; the needle turns by the script.
  s += "sprite tach { frame { place dialRimShape depth 1; place dialFaceShape depth 2;";
  // Eleven ticks, named t0 to t10, all go down at the dial's centre pointing straight up; place()
  // in the script then turns tick k to k * 24 - 120 degrees. So t0 stands at -120, t5 at 0 and t10
  // at 120, and t8 to t10 use the red shape. They fill depths 3 to 13, above the rim and the face.
  for (int k = 0; k <= 10; ++k)
    s += " place " + std::string(k >= 8 ? "redTick" : "tick") + " depth " + std::to_string(3 + k) + " name \"t" +
         std::to_string(k) + "\";";
  // Depth 20 keeps the needle over every tick, and the hub at 21 covers its pivot. The script
  // turns it to rpm * 0.024 - 120 degrees, the same scale as the ticks: 5000 rpm gives 0 and
  // points at t5. Changing the tick spacing means changing that factor too.
  s += " place needle depth 20 name \"needle\"; place dialHubShape depth 21; } }\n";
  // The flags: each its own clip, one shown at a time.
  for (const char* f : {"Green", "Yellow", "White"})
    s += "sprite flag" + std::string(f) + " { frame { place flagPoleShape depth 1 at 0 0; place flag" + f +
         "Shape depth 2 at 3 0 } }\n";
  // The checkered flag is a white cloth with dark squares on top, set 3 to the right so that it
  // starts where the pole ends, like the plain flags.
  s += "sprite flagCheckered { frame { place flagPoleShape depth 1 at 0 0; place flagWhiteShape depth 2 at 3 0;";
  // Depths 1 and 2 belong to the pole and the cloth, so the squares count up from 3. Each needs a
  // depth of its own, which is why the counter moves on only when a square is really placed.
  int d = 3;
  // The 34 by 22 cloth divides into 6 columns of 5.667 and 4 rows of 5.5, the size of
  // checkSquareShape. A square is drawn where row plus column is even, twelve in all, at depths 3
  // to 14. Row 1, column 1 for example is the fourth one: depth 6, at x 3 + 5.667 = 8.667 and y
  // 5.5.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c)
      if ((r + c) % 2 == 0)
        s += " place checkSquareShape depth " + std::to_string(d++) + " at " + std::to_string(3 + c * 34.0 / 6) + " " +
             std::to_string(r * 5.5) + ";";
  s += " } }\n";
  // Children whose `text` the extension writes.
  const char* big[] = {"SpeedText", "GearText"};
  // Each name yields a field and a clip around it. The variable "text" belongs to that clip, so
  // several fields can use the same variable name without clashing, and the value is reached as
  // h.SpeedText.text. The boxes are right-aligned: placed at x 112 and 90 wide, they end at 202,
  // just before the unit labels at 208, however many digits there are.
  for (const char* n : big)
    s += "text " + std::string(n) + "Field box 0 0 90 30 font title height 24 right color #FFF0F0F0 var \"text\" init \"\"\n" +
         "sprite " + n + "Clip { frame { place " + n + "Field depth 1 } }\n";
  // This text is also the source of the needle. After UpdateDigitalGauge, poll() turns
  // RPMText.text into a number, takes anything that is not above 0, including text that is no
  // number, as 0, and caps it at 10000. Putting a unit or a separator into the field would thus
  // send the needle to its rest position.
  s += "text RPMTextField box 0 0 64 24 font body height 20 center color #FFF0F0F0 var \"text\" init \"\"\n"
       "sprite RPMTextClip { frame { place RPMTextField depth 1 } }\n";
  // hudClip places these clips under exactly these instance names, and the script uses them too:
  // SwitchCam hides PrevLap and BestLap, and StopPit blanks PitTime.text.
  const char* small[] = {"LapTime", "PitTime", "PrevLap", "BestLap"};
  // The same field-in-a-clip pattern as above, but left-aligned in the body font.
  for (const char* n : small)
    s += "text " + std::string(n) + "Field box 0 0 130 24 font body height 20 color #FFF0F0F0 var \"text\" init \"\"\n" +
         "sprite " + n + "Clip { frame { place " + n + "Field depth 1 } }\n";
  // The labels (their variables are named apart from the clips that hold
  // them, which a variable of the same name would hide).
  const char* labels[][2] = {{"mphLabel", "MPH"}, {"gearLabel", "GEAR"}, {"fuelLabel", "FUEL"}, {"rpmLabel", "RPM"},
                             {"lapLabel", "LAP"}, {"pitLabel", "PIT"},   {"gapLabel", "GAP"}};
  // Unlike the values above, the label fields are placed directly in hudClip without a clip around
  // them. Their wording comes from "init" alone, as the script never writes it. Their instance
  // names do matter, since the script shows and hides pitLabel, gapLabel and rpmLabel by them.
  for (const auto& l : labels)
    s += "text " + std::string(l[0]) + "Field box 0 0 60 24 font body height 20 color #FFC0C8D8 var \"" + l[0] +
         "Text\" init \"" + l[1] + "\"\n";
  // The clip's own texts.
  const char* own[][2] = {{"posField", "sPos"},       {"lapField", "sLap"},         {"intervalField", "sInterval"},
                          {"warnField", "sWarn"},     {"primaryField", "sPrimary"}, {"leaderField", "sLeader"},
                          {"portraitField", "sPortrait"}, {"assistField", "sAssist"}, {"repairField", "sRepair"}};
  // These fields also sit directly in hudClip, so their variables are the player clip's own:
  // h.sWarn = "Wrong Way" fills the warning line of that player alone. The script empties a line
  // by writing a single space. Several hints share one line, for example wrong way, drafting and
  // wear all write sWarn, so the latest one wins.
  for (const auto& o : own)
    s += "text " + std::string(o[0]) + " box 0 0 300 24 font body height 20 color #FFF0F0F0 var \"" + o[1] +
         "\" init \"\"\n";
  // The damage maps: 15 zones each, in three car shapes (stock car, truck,
  // open-wheel modified).
  const char* maps[] = {"CarDamTS", "CarDamTR", "CarDamMO"};
  // All three maps are placed in every HUD at the same spot. The script hides them at the start
  // and afterwards works only with the one named by damName: series 2 picks CarDamTR, 3 picks
  // CarDamMO, and anything else CarDamTS.
  for (int m = 0; m < 3; ++m) {
    // The sprite's name is used again as its instance name in hudClip, and the script looks it up
    // as h[damName], so the strings in all three places have to agree.
    s += "sprite " + std::string(maps[m]) + " { frame {";
    // The count of 15 is repeated in the script's loops, and UpdateDamage reads one character of
    // its map string per zone: zone z gets an alpha of digit * 30, so "3" shows its red part at
    // 90.
    for (int z = 0; z < 15; ++z) {
      // The truck map (m == 1) is 3 columns by 5 rows, the other two 5 columns by 3 rows. Zone 7
      // is therefore column 1, row 2 on the truck and column 2, row 1 on the others.
      const int col = m == 1 ? z % 3 : z % 5, row = m == 1 ? z / 3 : z / 5;
      // Zones are 14 wide on a pitch of 16, which leaves a gap of 2. Zone 7 lands at 16 32 on the
      // truck map and at 32 16 on the others. The names z0 to z14 are how the script finds them;
      // depths start at 1, hence z + 1.
      s += " place zone depth " + std::to_string(z + 1) + " name \"z" + std::to_string(z) + "\" at " +
           std::to_string(col * 16) + " " + std::to_string(row * 16) + ";";
    }
    s += " } }\n";
  }
  // One player's HUD.
  s += "sprite hudClip { frame {\n"
       "  place panel depth 1 name \"panel\" at 0 0\n"
       "  place tach depth 2 name \"tach\" at 56 56\n"
       "  place RPMTextClip depth 3 name \"RPMText\" at 24 70\n"
       "  place rpmLabelField depth 4 name \"rpmLabel\" at 38 26\n"
       "  place SpeedTextClip depth 5 name \"SpeedText\" at 112 4\n"
       "  place mphLabelField depth 6 name \"mphLabel\" at 208 12\n"
       "  place GearTextClip depth 7 name \"GearText\" at 112 38\n"
       "  place gearLabelField depth 8 name \"gearLabel\" at 208 46\n"
       "  place fuelLabelField depth 9 name \"fuelLabel\" at 110 80\n"
       "  place fuelBackShape depth 10 at 172 86\n"
       "  place fuelBar depth 11 name \"FuelGraphic\" at 172 86\n"
       "  place glow depth 12 name \"FaceGlow\" at 276 48\n"
       "  place timePanel depth 14 name \"timePanel\" at 306 0\n"
       "  place lapLabelField depth 15 name \"lapLabel\" at 312 8\n"
       "  place LapTimeClip depth 16 name \"LapTime\" at 360 4\n"
       "  place PrevLapClip depth 17 name \"PrevLap\" at 312 30\n"
       "  place BestLapClip depth 18 name \"BestLap\" at 312 56\n"
       "  place pitLabelField depth 19 name \"pitLabel\" at 312 86\n"
       "  place PitTimeClip depth 20 name \"PitTime\" at 360 82\n"
       "  place smallPanel depth 21 name \"infoPanel\" at 0 -40\n"
       "  place posField depth 22 at 8 -38\n"
       "  place lapField depth 23 at 70 -38\n"
       "  place gapLabelField depth 24 name \"gapLabel\" at 184 -34\n"
       "  place intervalField depth 25 name \"interval\" at 240 -38\n"
       "  place flagGreen depth 26 name \"flagGreen\" at 388 -44\n"
       "  place flagYellow depth 27 name \"flagYellow\" at 388 -44\n"
       "  place flagWhite depth 28 name \"flagWhite\" at 388 -44\n"
       "  place flagCheckered depth 29 name \"flagCheckered\" at 388 -44\n"
       "  place warnField depth 30 at 0 -66\n"
       "  place primaryField depth 31 at 0 -92\n"
       "  place leaderField depth 32 name \"leader\" at 432 -38\n"
       "  place portraitField depth 33 at 0 -118\n"
       "  place assistField depth 34 at 240 -66\n"
       "  place repairField depth 35 at 240 -92\n"
       "  place CarDamTS depth 36 name \"CarDamTS\" at 516 8\n"
       "  place CarDamTR depth 37 name \"CarDamTR\" at 516 8\n"
       "  place CarDamMO depth 38 name \"CarDamMO\" at 516 8\n"
       "} }\n";
  return s;
}

// The HUD's script: the broadcasters the game's hints reach, the layouts by
// player count, and the polled values.
const char* kHudScript =
    "_global.hudRoot = this;\n"
    "Msg.start(4, 7); Msg.send(); var setup = Msg.end(\"players\", \"wide\", \"online\", \"series\", \"medal\");\n"
    "var players = setup.players; if (players < 1) { players = 1; } if (players > 4) { players = 4; }\n"
    "var huds = new Array(hud0, hud1, hud2, hud3);\n"
    "var damName = setup.series == 2 ? \"CarDamTR\" : (setup.series == 3 ? \"CarDamMO\" : \"CarDamTS\");\n"
    "var primaryLeft = new Array(0, 0, 0, 0);\n"
    "var tick = 0;\n"
    // What shows: a player's HUD when the game wants it, while the HUD is
    // switched on (SwitchViewport) and no menu covers the race.
    "var want = new Array(false, false, false, false);\n"
    "Msg.start(4, 29); Msg.send(); var vpMode = Msg.end(\"enabled\");\n"
    "var vpOn = !(vpMode == 0 || vpMode == false); var covered = false;\n"
    "function apply(i) { huds[i]._visible = want[i] && vpOn && !covered && i < players; }\n"
    "function applyAll() { for (var i = 0; i < 4; i++) { apply(i); } }\n"
    "_global.hudCover = function(on) { covered = on; applyAll(); letterTop._alpha = on ? 0 : 100; letterBottom._alpha = on ? 0 : 100; };\n"
    "function showFlag(h, f) {\n"
    "  h.flagGreen._visible = f == \"green\"; h.flagYellow._visible = f == \"yellow\";\n"
    "  h.flagWhite._visible = f == \"white\"; h.flagCheckered._visible = f == \"checkered\";\n"
    "}\n"
    // Layouts: one player along the bottom; two players one per half; three
    // and four one per quarter (scaled to half).
    "function place(i) {\n"
    "  var h = huds[i];\n"
    "  h.nPlayerID = i; h.bTimeClusterVisible = true; h.bPitTimerVisible = false;\n"
    "  h.sPrevLap = \" \"; h.sBestLap = \" \"; h.constFuelBarOriginalWidth = 120;\n"
    "  want[i] = i < players;\n"
    "  for (var k = 0; k <= 10; k++) { h.tach[\"t\" + k]._rotation = k * 24 - 120; }\n"
    "  h.tach.needle._rotation = -120; h.pitLabel._visible = false; showFlag(h, \"green\");\n"
    "  h.CarDamTS._visible = false; h.CarDamTR._visible = false; h.CarDamMO._visible = false;\n"
    "  for (var z = 0; z < 15; z++) { h[damName][\"z\" + z].hit._alpha = 0; }\n"
    // The stage is 854 wide and a 4:3 picture shows x 107 to 747.
    "  if (players == 1) { h._x = 130; h._y = 330; h._xscale = 100; h._yscale = 100; }\n"
    "  else if (players == 2) { h._x = 130; h._y = 120 + i * 240; h._xscale = 70; h._yscale = 70; }\n"
    "  else { h._x = 120 + (i % 2) * 320; h._y = 160 + (i < 2 ? 0 : 240); h._xscale = 50; h._yscale = 50; }\n"
    "}\n"
    "for (var i = 0; i < 4; i++) { place(i); }\n"
    "applyAll();\n"
    "function hud(p) { var i = p * 1; return i >= 0 && i < 4 ? huds[i] : undefined; }\n"
    "function on(v) { return v == \"1\" || v == 1 || v == true; }\n"
    "function mk(f) { var o = new Object(); o.Broadcast = f; return o; }\n"
    "_global.Hint = new Object(); var G = new Object(); _global.Hint.Gauges = G;\n"
    "G.GaugesVisibility = mk(function(p, v, lb) { var h = hud(p); if (h != undefined) { want[p * 1] = on(v); apply(p * 1); h.leader._visible = on(lb); } });\n"
    "G.SwitchCam = mk(function(p, layout) {\n"
    "  var h = hud(p); if (h == undefined) { return; }\n"
    "  var full = layout == \"2\";\n"
    "  h.PrevLap._visible = full; h.BestLap._visible = full; h.interval._visible = full; h.gapLabel._visible = full;\n"
    "  h.RPMText._visible = full; h.tach._visible = full; h.rpmLabel._visible = full; h.timePanel._visible = full;\n"
    "});\n"
    "G.RealTimeInterval = mk(function(p, v) { var h = hud(p); if (h != undefined) { h.interval._visible = on(v); h.gapLabel._visible = on(v); } });\n"
    "G.DamageMap = mk(function(p, v) { var h = hud(p); if (h != undefined) { h[damName]._visible = on(v); } });\n"
    "G.UpdateDamage = mk(function(p, map) {\n"
    "  var h = hud(p); if (h == undefined) { return; }\n"
    "  var d = h[damName];\n"
    "  for (var z = 0; z < 15; z++) { d[\"z\" + z].hit._alpha = map.charAt(z) * 30; }\n"
    "});\n"
    "G.SwitchMirror = mk(function(p, v) { });\n"
    "G.Letterbox = mk(function(p, v) { letterTop._visible = on(v); letterBottom._visible = on(v); });\n"
    "G.SwitchViewport = mk(function(v) { vpOn = on(v); applyAll(); });\n"
    "G.StartPit = mk(function(p) { var h = hud(p); if (h != undefined) { h.bPitTimerVisible = true; h.pitLabel._visible = true; } });\n"
    "G.StopPit = mk(function(p) { var h = hud(p); if (h != undefined) { h.bPitTimerVisible = false; h.pitLabel._visible = false; h.PitTime.text = \" \"; } });\n"
    "G.UpdateFlag = mk(function(p, f) { var h = hud(p); if (h != undefined) { showFlag(h, f); } });\n"
    "G.WrongWay = mk(function(p, v) { var h = hud(p); if (h != undefined) { h.sWarn = on(v) ? \"Wrong Way\" : \" \"; } });\n"
    "G.PrimaryText = mk(function(p, t, ms) {\n"
    "  var h = hud(p); if (h == undefined) { return; }\n"
    "  h.sPrimary = t.length > 0 ? t : \" \"; primaryLeft[p * 1] = ms * 1;\n"
    "});\n"
    "G.PressToRepair = mk(function(p, b, v) { var h = hud(p); if (h != undefined) { h.sRepair = on(v) ? \"Press to Repair\" : \" \"; } });\n"
    "G.UpdateLeaderboard = mk(function(p) {\n"
    "  var h = hud(p); if (h == undefined) { return; }\n"
    "  Msg.start(4, 9); Msg.send(p * 1); var pos = Msg.end(\"pos\");\n"
    "  h.sLeader = \"Running \" + pos;\n"
    "});\n"
    "G.AutoBrake = mk(function(p, v) { var h = hud(p); if (h != undefined) { h.sAssist = on(v) ? \"ABS\" : \" \"; } });\n"
    "G.StabilityControl = mk(function(p, v) { var h = hud(p); if (h != undefined) { h.sAssist = on(v) ? \"STC\" : \" \"; } });\n"
    "G.ShowRivalOrAlly = mk(function(name, a, b, r) { hud0.sPortrait = name + \" \" + r; });\n"
    "G.BeginShareDraft = mk(function(p, name, a, b, r, en, mode) { var h = hud(p); if (h != undefined) { h.sPortrait = name + \" \" + r; } });\n"
    "G.EndShareDraft = mk(function(p) { var h = hud(p); if (h != undefined) { h.sPortrait = \" \"; } });\n"
    "G.SetDraftingMsgState = mk(function(p, s, v) { var h = hud(p); if (h != undefined) { h.sWarn = on(s) ? \"Drafting\" : \" \"; } });\n"
    "G.StartRace = mk(function(type) { });\n"
    "G.Restart = mk(function() { for (var i = 0; i < 4; i++) { huds[i].sPrimary = \" \"; huds[i].sWarn = \" \"; } });\n"
    "G.SwitchPosition = mk(function(pos, p, dir) { var h = hud(p); if (h != undefined) { h.sPos = \"P\" + pos; } });\n"
    "G.UpdateLap = mk(function(p, lap) { var h = hud(p); if (h != undefined) { h.lapNow = lap; showLap(p * 1); } });\n"
    "G.UpdateBestLapTime = mk(function(p, t) { var h = hud(p); if (h != undefined) { h.sBestLap = \"BEST  \" + t; } });\n"
    "G.UpdatePrevLapTime = mk(function(p, prev, cmp, last, best) {\n"
    "  var h = hud(p); if (h == undefined) { return; }\n"
    "  h.sPrevLap = \"LAST  \" + prev; if (on(best)) { h.sBestLap = \"BEST  \" + prev; }\n"
    "});\n"
    "G.UpdateWearMsg = mk(function(p, m, sev, fuel) { var h = hud(p); if (h != undefined) { h.sWarn = m; } });\n"
    // The pit manager's and the style points' hints: the popups hang on the
    // in-game screens when they exist.
    // A pit popup is the named player's: its answers go to that player's car.
    "function pitPopup(name, p, v) {\n"
    "  if (on(v) && _global.IGMenuShow != undefined) { _global.IGMenuShow(name, p); } else { _global.igShow(name, on(v)); }\n"
    "}\n"
    "G.ShowPitOptions = mk(function(p, v) { pitPopup(\"pitoptions\", p, v); });\n"
    "G.ShowPitNowPopUp = mk(function(p, v) { pitPopup(\"pitnow\", p, v); });\n"
    "G.UpdateStylePoints = mk(function(a, b, c) { });\n"
    "_global.SZPenalty = function() { medalText = \"Penalty\"; };\n"
    "if (_global.igShow == undefined) { _global.igShow = function(n, v) { }; }\n"
    "var maxLaps = 0;\n"
    "function showLap(i) {\n"
    "  var h = huds[i];\n"
    "  h.sLap = maxLaps > 0 ? \"Lap \" + h.lapNow + \"/\" + maxLaps : \"Lap \" + h.lapNow;\n"
    "}\n"
    "letterTop._visible = false; letterBottom._visible = false;\n"
    "medalBar._visible = setup.medal == 1;\n"
    // Polled values: the gauges every update, the rest every fifth.
    "function update() {\n"
    "  tick = tick + 1;\n"
    "  for (var i = 0; i < players; i++) {\n"
    "    var h = huds[i];\n"
    "    if (h._visible) { poll(h, i); }\n"
    "  }\n"
    "  if (setup.medal == 1 && tick % 5 == 1) { medal(); }\n"
    "}\n"
    "function poll(h, i) {\n"
    "    GaugesExt.UpdateDigitalGauge(h);\n"
    "    var rpm = h.RPMText.text * 1; if (!(rpm > 0)) { rpm = 0; } if (rpm > 10000) { rpm = 10000; }\n"
    "    h.tach.needle._rotation = rpm * 0.024 - 120;\n"
    "    GaugesExt.UpdateTimeCluster(h);\n"
    "    GaugesExt.UpdateDraft(h);\n"
    "    if (primaryLeft[i] > 0) { primaryLeft[i] = primaryLeft[i] - 100; if (primaryLeft[i] <= 0) { h.sPrimary = \" \"; } }\n"
    "    if (tick % 5 == 1) {\n"
    "      GaugesExt.GetRealTimeInterval(h);\n"
    // One answer field comes back as the value itself.
    "      Msg.start(4, 9); Msg.send(i); var pos = Msg.end(\"pos\");\n"
    "      h.sPos = pos == -1 || pos == undefined ? \" \" : \"P\" + pos;\n"
    "      Msg.start(4, 8); Msg.send(i); maxLaps = Msg.end(\"laps\");\n"
    "      Msg.start(4, 16); Msg.send(i); Msg.end();\n"
    "    }\n"
    "}\n"
    "function medal() {\n"
    "    Msg.start(4, 14); Msg.send(0);\n"
    "    var z = Msg.end(\"mode\", \"gold\", \"bronze\", \"pos\", \"value\", \"length\", \"medal\");\n"
    "    medalBar.gold._xscale = z.gold; medalBar.gold._x = 300 - z.gold * 3;\n"
    "    medalBar.silverMark._x = z.bronze * 3; medalBar.now._x = z.pos * 3;\n"
    "    medalText = z.value + \"  \" + z.medal;\n"
    "}\n"
    "setInterval(update, 100);\n"
    "stop();\n";

// Joins the header, the characters, the medal bar and one frame whose actions run kHudScript. The
// script's update() runs every 100 ms but polls only clips that are visible, and asks for the
// slower values when tick % 5 is 1, on updates 1, 6, 11 and so on. The time left for a primary
// text also counts down there: 250 ms goes to 150, 50, -50 and clears on the third update. It
// stands still while the HUD is hidden, and a text sent with 0 ms stays until it is replaced or
// the race restarts.
std::string Hud() {
  // The font lines come before the characters because the text fields refer to the fonts by the
  // names "body" and "title".
  std::string s = "movie \"" + std::string(kHudMovie) + "\"\nms 33\n" + kFonts + HudCharacters();
  // The bar is 300 wide and the script treats positions as percentages, three units each: a pos of
  // 50 puts the "now" mark at 150, the middle. The coordinates given here only hold until medal()
  // first runs, which needs setup.medal to be 1. The text field is separate from the clip, so its
  // medalText variable belongs to the main timeline and hiding medalBar does not hide it.
  s += "text medalTextField box 0 0 300 24 font body height 20 color #FFF0C040 var \"medalText\" init \"\"\n"
       "sprite medalBarClip { frame {\n"
       "  place medalBackShape depth 1 at 0 0\n"
       "  place medalGold depth 2 name \"gold\" at 200 0\n"
       "  place medalMark depth 3 name \"silverMark\" at 100 -3\n"
       "  place medalMark depth 4 name \"now\" at 0 -3\n"
       "} }\n"
       "frame {\n";
  // Four clips are placed whatever the number of players, because the script collects hud0 to hud3
  // in an array and hides those at or beyond the player count. The position 40 340 is temporary:
  // place() moves and scales each one at the start. With two players, hud1 goes to 130 360 at 70
  // percent; with four, hud3 goes to 440 400 at 50 percent.
  for (int i = 0; i < 4; ++i) s += "  place hudClip depth " + std::to_string(1 + i) + " name \"hud" + std::to_string(i) + "\" at 40 340\n";
  // Depths from 10 up keep the letterbox bars and the medal display over the player clips. The
  // lower bar starts at 430 and is 50 high, so it ends at 480; the medal bar is centred on the 854
  // wide stage, (854 - 300) / 2 = 277. The Letterbox hint switches the bars' _visible while
  // hudCover changes their _alpha, so when a menu closes they return to the state the game last
  // asked for. The script follows the place lines because it uses those clips by name straight
  // away.
  s += "  place letter depth 10 name \"letterTop\" at 0 0\n"
       "  place letter depth 11 name \"letterBottom\" at 0 430\n"
       "  place medalBarClip depth 12 name \"medalBar\" at 277 20\n"
       "  place medalTextField depth 13 at 277 36\n"
       "  actions { " +
       Js(kHudScript) + " }\n}\n";
  return s;
}

}  // namespace

// Gives the screen-flow script on its own, without the level loads or the Loading and igChallenge
// lines of a root. An example of its stack: forward to "pause" and then "weekend" leaves both
// shown, with "weekend" on top. Backward to "pause" hides both, empties the stack and shows
// "pause" alone. Close then hides it, and top() answers "race" because the stack is empty.
std::string InGameContractAsm() { return Js(kContract); }

// Returns a single group of six movie texts: the four roots, the HUD and the menus. SampleGroups()
// appends it after the front end's and the test groups.
std::vector<std::pair<std::string, std::vector<std::string>>> InGameGroups() {
  std::vector<std::string> ig;
  // The four loader names share one generator. The "light" and "szone" names are the ones
  // ChallengeLine() recognises, so renaming either here alone would quietly turn its igChallenge
  // into 0.
  for (const char* n : {"screens/temp/loaderig", "screens/temp/loaderiglight", "screens/temp/loaderigszone",
                        "screens/temp/loaderigprologue"})
    ig.push_back(InGameRoot(n));
  // The HUD and the menus are in the same group as the roots, which load both as soon as their
  // first frame runs.
  ig.push_back(Hud());
  ig.push_back(InGameMenus());
  return {{"UIINGAME.DAT", ig}};
}

}  // namespace vuiproj
