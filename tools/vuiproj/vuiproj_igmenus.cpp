// The in-game menus: pause menu, pit options, pit-now prompt, black-flag
// menu, race-weekend hub with its ticker, replay and capture screens, and the
// results screens (race statistics, leaderboard, winner banner, best laps,
// pole awards). One panel of up to nine rows, each a label and a value, with
// a title, an information line, a ticker line and a help bar; each screen
// fills it from its handler. The in-game root places the characters and runs
// the script; the movie "screens/ig/menus" holds them alone.
#include <string>
#include <vector>

#include "vuiproj/vuiproj.h"

namespace vuiproj {

namespace {

// Key codes: 37-40 the directions, 301 START, 302 A, 304 B.
const char* kMenuScript =
    "_global.igMenuRoot = this;\n"
    "var igName = \"\"; var igLabels = new Array(); var igValues = new Array(); var igAt = 0; var igCount = 0;\n"
    "var igPaused = false; var igPit = new Object(); var igTicker = new Object(); igTicker.first = 0;\n"
    "var igPlayer = 0; var igCursorOpen = \"\";\n"
    "function igVisible(on) {\n"
    "  var r = _global.igMenuRoot;\n"
    "  r.igPanel._visible = on; r.igTitleBar._visible = on; r.igFocus._visible = on && igCount > 0;\n"
    // A menu covers the race's HUD; a pit popup while driving is a small
    // panel at the side, over the HUD's corner, and leaves the race in view.
    "  var side = on && !igPaused && (igName == \"pitoptions\" || igName == \"pitnow\");\n"
    "  r._xscale = side ? 50 : 100; r._yscale = side ? 50 : 100; r._x = side ? 370 : 0; r._y = side ? 4 : 0;\n"
    "  if (_global.hudCover != undefined) { _global.hudCover(on && !side); }\n"
    "  if (!on) {\n"
    "    r.igTitle = \" \"; r.igInfo = \" \"; r.igHelp = \" \"; r.igTickerLine = \" \";\n"
    "    for (var i = 0; i < 9; i++) { r[\"igL\" + i] = \" \"; r[\"igV\" + i] = \" \"; }\n"
    "  }\n"
    "}\n"
    "function igDraw() {\n"
    "  var r = _global.igMenuRoot;\n"
    "  igCount = igLabels.length; if (igCount > 9) { igCount = 9; }\n"
    "  if (igAt >= igCount) { igAt = 0; }\n"
    "  for (var i = 0; i < 9; i++) {\n"
    "    r[\"igL\" + i] = i < igCount ? igLabels[i] : \" \";\n"
    "    r[\"igV\" + i] = i < igCount && igValues[i] != undefined ? igValues[i] : \" \";\n"
    "  }\n"
    "  r.igFocus._visible = igCount > 0; r.igFocus._y = 112 + igAt * 32;\n"
    "}\n"
    "function igRows(labels, values) { igLabels = labels; igValues = values; igDraw(); }\n"
    "function igRelease() {\n"
    "  if (igCursorOpen == \"stats\") { Msg.start(32, 1); Msg.send(); Msg.end(); }\n"
    "  if (igCursorOpen == \"bestlaps\") { Msg.start(51, 1); Msg.send(); Msg.end(); }\n"
    "  if (igCursorOpen == \"poles\") { Msg.start(55, 1); Msg.send(); Msg.end(); }\n"
    "  igCursorOpen = \"\";\n"
    "}\n"
    "function igHide() { igRelease(); igName = \"\"; igVisible(false); trace(\"menu closed\"); }\n"
    // Leaving a menu MasterFlow showed closes it there, so its stack stays right.
    "function igLeave() {\n"
    "  if (_global.MasterFlow != undefined && _global.MasterFlow.top() == igName) { _global.MasterFlow.Close(); }\n"
    "  if (igName != \"\") { igHide(); }\n"
    "}\n"
    // ---- pit options: five choices and the stop time from the handler.
    "function igPitLabels() {\n"
    "  Msg.start(34, 2);\n"
    "  Msg.send(igPlayer, igPit.t, igPit.f, igPit.m, igPit.w, igPit.p, igPit.r);\n"
    "  var a = Msg.end(\"tires\", \"fuel\", \"wedge\", \"pressure\", \"repair\", \"time\");\n"
    "  igRows(new Array(\"Tires\", \"Fuel\", \"Wedge\", \"Pressure\", \"Repair\", \"Stop Time\"),\n"
    "    new Array(a.tires, a.fuel, a.wedge, a.pressure, a.repair, a.time));\n"
    "}\n"
    "function igPitStep(d) {\n"
    "  var lim = new Array(3, igPit.m, 16, 15, 1);\n"
    "  var keys = new Array(\"t\", \"f\", \"w\", \"p\", \"r\");\n"
    "  if (igAt > 4) { return; }\n"
    "  var v = igPit[keys[igAt]] + d;\n"
    "  if (v < 0) { v = lim[igAt]; } if (v > lim[igAt]) { v = 0; }\n"
    "  igPit[keys[igAt]] = v; igPitLabels();\n"
    "}\n"
    // ---- the race-weekend ticker: three rows a step, every two seconds.
    "function igTickerStep() {\n"
    "  Msg.start(110, 7); Msg.send(igTicker.first);\n"
    "  var t = Msg.end(\"d0\", \"n0\", \"t0\", \"p0\", \"d1\", \"n1\", \"t1\", \"p1\", \"d2\", \"n2\", \"t2\", \"p2\");\n"
    "  var line = \"\";\n"
    "  if (t.d0 != -1) { line = line + (igTicker.first + 1) + \". \" + t.n0 + \" \" + t.t0 + \"   \"; }\n"
    "  if (t.d1 != -1) { line = line + (igTicker.first + 2) + \". \" + t.n1 + \" \" + t.t1 + \"   \"; }\n"
    "  if (t.d2 != -1) { line = line + (igTicker.first + 3) + \". \" + t.n2 + \" \" + t.t2; }\n"
    "  _global.igMenuRoot.igTickerLine = line;\n"
    "  igTicker.first = igTicker.first + 3; if (t.d2 == -1 || igTicker.first >= igTicker.racers) { igTicker.first = 0; }\n"
    "}\n"
    "function igOpen(name) {\n"
    "  var r = _global.igMenuRoot;\n"
    "  igRelease(); igName = name; igAt = 0; igVisible(true); r.igInfo = \" \"; r.igTickerLine = \" \";\n"
    "  r.igHelp = \"A Select   B Back\";\n"
    "  if (name == \"pause\") {\n"
    "    igPaused = true; r.igTitle = \"Paused\"; r.igHelp = \"A Select   B Resume\";\n"
    "    igRows(new Array(\"Resume\", \"Pit Options\", \"Settings\", \"Restart\", \"Quit Race\"), new Array());\n"
    "  } else if (name == \"pitoptions\") {\n"
    "    r.igTitle = \"Pit Options\"; r.igHelp = igPaused ? \"A Save   B Back\" : \"A Confirm   B Abort\";\n"
    "    Msg.start(34, 0); Msg.send(igPlayer); var o = Msg.end(\"fast\", \"cans\", \"wedge\", \"pressure\");\n"
    "    Msg.start(34, 1); Msg.send(igPlayer); var d = Msg.end(\"t\", \"f\", \"w\", \"p\", \"r\");\n"
    "    igPit.t = d.t; igPit.f = d.f; igPit.m = o.cans; igPit.w = d.w; igPit.p = d.p; igPit.r = d.r;\n"
    "    if (o.fast) { r.igInfo = \"Too fast entering pit road\"; }\n"
    "    igPitLabels();\n"
    "  } else if (name == \"pitnow\") {\n"
    "    r.igTitle = \"Pit This Lap?\"; r.igHelp = \"A Select\";\n"
    "    igRows(new Array(\"Yes\", \"No\"), new Array());\n"
    "  } else if (name == \"blackflag\") {\n"
    "    r.igTitle = \"Black Flag\"; r.igInfo = \"Serve your penalty on pit road\";\n"
    "    igRows(new Array(\"Continue\", \"Quit Race\"), new Array());\n"
    "  } else if (name == \"weekend\") {\n"
    "    Msg.start(110, 5); Msg.send(); var e = Msg.end(\"racers\", \"series\", \"race\", \"driver\");\n"
    "    r.igTitle = e.race; igTicker.racers = e.racers; igTicker.first = 0;\n"
    "    Msg.start(110, 3); Msg.send(); var m = Msg.end(\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\");\n"
    "    var all = new Array(m.a, m.b, m.c, m.d, m.e, m.f, m.g); var rows = new Array();\n"
    "    for (var i = 0; i < 7; i++) { if (all[i].length > 0) { rows.push(all[i]); } }\n"
    "    Msg.start(110, 1); Msg.send(); var sn = Msg.end(\"name\");\n"
    "    r.igInfo = sn;\n"
    "    igRows(rows, new Array());\n"
    "    Msg.start(110, 4); Msg.send(); var tk = Msg.end(\"shown\");\n"
    "    if (tk == 1) {\n"
    "      Msg.start(110, 8); Msg.send(); var st = Msg.end(\"state\");\n"
    "      Msg.start(110, 6); Msg.send(st == 0 ? 0 : 1); Msg.end();\n"
    "      igTickerStep();\n"
    "    }\n"
    "  } else if (name == \"replay\") {\n"
    "    r.igTitle = \"Replay\"; r.igHelp = \"A Select\";\n"
    "    Msg.start(30, 4); Msg.send(); Msg.end();\n"
    "    igRows(new Array(\"Pause\", \"Speed\", \"Camera\", \"Next Reel\", \"Quit\"), new Array());\n"
    "  } else if (name == \"capture\") {\n"
    "    r.igTitle = \"Capture\"; r.igHelp = \"A Select   B Back\";\n"
    "    igRows(new Array(\"Orbit\", \"Next Car\", \"Previous Car\", \"Lock to Car\", \"Restart\", \"Snapshot\",\n"
    "      \"Free Camera\", \"Fixed Camera\", \"Next Track Camera\"), new Array());\n"
    "  } else if (name == \"stats\") {\n"
    "    Msg.start(32, 0); Msg.send(); Msg.end(); igCursorOpen = \"stats\";\n"
    "    Msg.start(32, 7); Msg.send();\n"
    "    var sm = Msg.end(\"race\", \"purse\", \"cautions\", \"changes\", \"margin\", \"time\", \"speed\", \"name\");\n"
    "    r.igTitle = sm.name; r.igInfo = \"Margin \" + sm.margin + \"   \" + sm.speed + \"   Cautions \" + sm.cautions;\n"
    "    r.igHelp = \"A Continue\";\n"
    "    Msg.start(32, 3); Msg.send(); var sr = Msg.end(\"count\");\n"
    "    var labels = new Array(); var values = new Array();\n"
    "    for (var k = 0; k < sr && k < 9; k++) {\n"
    "      Msg.start(32, 5); Msg.send(k, 0, 5, 1); var row = Msg.end(\"name\", \"fin\", \"start\", \"laps\", \"led\");\n"
    "      labels.push(row.fin + \"  \" + row.name); values.push(row.laps + \" laps  \" + row.led + \" led\");\n"
    "    }\n"
    "    igRows(labels, values);\n"
    // A challenge's race waits on its press-start screen: START or A runs it
    // on the pressing player's pad, B leaves it as the weekend's Quit would.
    "  } else if (name == \"pressstart\") {\n"
    "    r.igTitle = igChallenge() == 22 ? \"Lightning Challenge\" : \"Speed Zone\"; r.igHelp = \"START Race   B Quit\";\n"
    "    if (igChallenge() == 23) {\n"
    "      Msg.start(29, 4); Msg.send();\n"
    "      var z = Msg.end(\"type\", \"level\", \"race\", \"track\", \"d1\", \"d2\", \"d3\", \"gold\", \"silver\", \"bronze\", \"e1\", \"e2\", \"e3\", \"testing\");\n"
    "      r.igInfo = z.type + \" - Level \" + z.level + \"  \" + z.track;\n"
    "      igRows(new Array(z.d1, z.d2, z.d3, \"Gold\", \"Silver\", \"Bronze\"), new Array(\" \", \" \", \" \", z.gold, z.silver, z.bronze));\n"
    "    } else {\n"
    "      Msg.start(201, 0); Msg.send(); var b = Msg.end(\"name\", \"t0\", \"t1\", \"t2\", \"t3\", \"t4\", \"count\");\n"
    "      r.igInfo = b.name; var bt = new Array(b.t0, b.t1, b.t2, b.t3, b.t4); var bl = new Array();\n"
    "      for (var q = 0; q < b.count && q < 5; q++) { bl.push(bt[q]); }\n"
    "      igRows(bl, new Array());\n"
    "    }\n"
    // The speed zone's results: the medal, the score and the last laps.
    "  } else if (name == \"szres\") {\n"
    "    Msg.start(24, 0); Msg.send(); var zr = Msg.end(\"medal\", \"title\", \"score\", \"points\", \"style\", \"testing\");\n"
    "    Msg.start(24, 3); Msg.send(); var zl = Msg.end(\"l0\", \"l1\", \"l2\", \"l3\", \"l4\");\n"
    "    var medals = new Array(\"No Medal\", \"Bronze\", \"Silver\", \"Gold\");\n"
    "    r.igTitle = zr.title; r.igInfo = zr.score; r.igHelp = \"A Continue\";\n"
    "    igRows(new Array(\"Medal\", \"Style points\", \"Lap\", \"Lap\", \"Lap\", \"Lap\", \"Lap\"),\n"
    "      new Array(zr.medal >= 0 && zr.medal <= 3 ? medals[zr.medal] : \" \", \"\" + zr.style, zl.l0, zl.l1, zl.l2, zl.l3, zl.l4));\n"
    "    trace(\"speed zone results medal \" + zr.medal + \" \" + zr.score);\n"
    "  } else if (name == \"postrace\") {\n"
    "    r.igTitle = \"Race Over\";\n"
    "    igRows(new Array(\"Continue\", \"Replay\", \"Leaderboard\", \"Best Laps\", \"Pole Awards\"), new Array());\n"
    "  } else if (name == \"leaderboard\") {\n"
    "    Msg.start(48, 0); Msg.send(); var lb = Msg.end(\"players\", \"racers\");\n"
    "    r.igTitle = \"Leaderboard\";\n"
    "    var lab = new Array(); var val = new Array();\n"
    "    for (var q = 0; q < lb.racers && q < 9; q++) {\n"
    "      Msg.start(48, 1); Msg.send(q); var c = Msg.end(\"id\", \"series\", \"name\", \"gap\");\n"
    "      lab.push((q + 1) + \". \" + c.name); val.push(c.gap);\n"
    "    }\n"
    "    igRows(lab, val);\n"
    "  } else if (name == \"winner\") {\n"
    "    Msg.start(61, 0); Msg.send(); var w = Msg.end(\"driver\", \"series\", \"race\", \"track\");\n"
    "    r.igTitle = \"Race Winner\"; r.igInfo = w.race + \" at \" + w.track; r.igHelp = \"A Continue\";\n"
    "    igRows(new Array(), new Array());\n"
    // A lightning challenge's results: each task met or not, and the win's
    // skill points (the first win only) or the earlier wins.
    "  } else if (name == \"lightres\") {\n"
    "    Msg.start(37, 0); Msg.send(); var lt = Msg.end(\"count\", \"t0\", \"t1\", \"t2\", \"t3\", \"t4\", \"s0\", \"s1\", \"s2\", \"s3\", \"s4\");\n"
    "    Msg.start(37, 3); Msg.send(); var ls = Msg.end(\"won\", \"skill\", \"earlier\");\n"
    "    r.igTitle = ls.won ? \"Challenge Complete\" : \"Challenge Failed\"; r.igHelp = \"A Continue\";\n"
    "    var ltl = new Array(lt.t0, lt.t1, lt.t2, lt.t3, lt.t4); var lts = new Array(lt.s0, lt.s1, lt.s2, lt.s3, lt.s4);\n"
    "    var lla = new Array(); var llv = new Array();\n"
    "    for (var q = 0; q < lt.count && q < 5; q++) { lla.push(ltl[q]); llv.push(lts[q] == 2 ? \"Met\" : \"Not met\"); }\n"
    "    if (ls.won) { lla.push(\"Skill points\"); llv.push(\"\" + ls.skill); }\n"
    "    else { lla.push(\"Won before\"); llv.push(\"\" + ls.earlier); }\n"
    "    igRows(lla, llv);\n"
    "    trace(\"lightning results won \" + ls.won + \" skill \" + ls.skill);\n"
    // An all-star race's running order between segments: the top ten, two
    // to a row, and the player (shown as "You") in the tenth place's stead
    // at his own place when he is further back.
    "  } else if (name == \"allstarres\") {\n"
    "    Msg.start(71, 2); Msg.send(); Msg.end();\n"
    "    Msg.start(71, 4); Msg.send(); var an = Msg.end(\"rows\");\n"
    "    Msg.start(71, 1); Msg.send(); var ad = Msg.end(\"text\");\n"
    "    r.igTitle = \"Running Order\"; r.igInfo = ad; r.igHelp = \" \";\n"
    "    var aoe = new Array();\n"
    "    for (var s = 0; s < an && s < 10; s++) {\n"
    "      Msg.start(71, 5); Msg.send(s); var ao = Msg.end(\"driver\", \"name\", \"row\", \"setup\", \"player\");\n"
    "      if (ao.row >= 0) { aoe.push((ao.row + 1) + \". \" + (ao.player ? \"You\" : ao.name)); }\n"
    "    }\n"
    "    var aol = new Array(); var aov = new Array();\n"
    "    for (var s2 = 0; s2 < aoe.length; s2 += 2) { aol.push(aoe[s2]); aov.push(s2 + 1 < aoe.length ? aoe[s2 + 1] : \" \"); }\n"
    "    igRows(aol, aov);\n"
    "    trace(\"allstar running order \" + aoe.length + \" cars\");\n"
    "  } else if (name == \"bestlaps\") {\n"
    "    Msg.start(51, 0); Msg.send(0); var bl = Msg.end(\"rows\"); igCursorOpen = \"bestlaps\";\n"
    "    r.igTitle = \"Best Laps\";\n"
    "    var bla = new Array(); var blv = new Array();\n"
    "    for (var b = 0; b < bl && b < 9; b++) {\n"
    "      Msg.start(51, 2); Msg.send(b); var x = Msg.end(\"track\", \"driver\", \"time\", \"date\", \"mine\");\n"
    "      bla.push(x.track + \"  \" + x.time); blv.push(x.driver);\n"
    "    }\n"
    "    igRows(bla, blv);\n"
    "  } else if (name == \"poles\") {\n"
    "    Msg.start(55, 0); Msg.send(0); var pa = Msg.end(\"rows\", \"career\", \"highest\"); igCursorOpen = \"poles\";\n"
    "    r.igTitle = \"Pole Awards\";\n"
    "    var pl = new Array(); var pv = new Array();\n"
    "    for (var a = 0; a < pa.rows && a < 9; a++) {\n"
    "      Msg.start(55, 2); Msg.send(a); var y = Msg.end(\"name\", \"poles\", \"who\");\n"
    "      pl.push(y.name); pv.push(y.poles + \" poles\");\n"
    "    }\n"
    "    igRows(pl, pv);\n"
    "  }\n"
    "  trace(\"menu \" + name);\n"
    "}\n"
    // ---- the five settings screens (from the pause menu) and the car set-up
    // (from the weekend hub): movies of their own in a clip over the menus,
    // which take no keys while one shows; B on it brings the menu it came
    // from back a beat later, so the same key press cannot also act there.
    "var igOverTimer = undefined; var igOverFrom = \"\"; var igOverChannel = -1;\n"
    "function igOpenOver(name, movie, from) {\n"
    "  igRelease(); igName = name; igOverFrom = from; igVisible(false);\n"
    // The car set-up reads and writes the set-up of the exclusive pad's
    // player, which a race leaves unset: player 1's pad, as the front end's.
    "  if (name == \"carsetup\") {\n"
    "    Msg.start(999, 13); Msg.send(); igOverChannel = Msg.end(\"channel\");\n"
    "    Msg.start(999, 11); Msg.send(0); Msg.end();\n"
    "  }\n"
    "  _global.igMenuRoot.createEmptyMovieClip(\"igSettings\", 100);\n"
    "  _global.igMenuRoot.igSettings.loadMovie(movie); trace(\"menu \" + name);\n"
    "}\n"
    "function igOverBack() {\n"
    "  clearInterval(igOverTimer); igOverTimer = undefined;\n"
    "  _global.igMenuRoot.igSettings.unloadMovie();\n"
    "  if (igName == \"carsetup\") {\n"
    "    if (igOverChannel >= 0 && igOverChannel <= 4) { Msg.start(999, 11); Msg.send(igOverChannel); Msg.end(); }\n"
    "    else { Msg.start(999, 12); Msg.send(); Msg.end(); }\n"
    "  }\n"
    "  if (igName == \"settings\" || igName == \"carsetup\") { igOpen(igOverFrom); }\n"
    "}\n"
    "function igOverClosed(name) {\n"
    "  if (igName == name && igOverTimer == undefined) { igOverTimer = setInterval(igOverBack, 50); }\n"
    "}\n"
    "_global.SettingsClosed = function() { igOverClosed(\"settings\"); };\n"
    "_global.CarSetupClosed = function() { igOverClosed(\"carsetup\"); };\n"
    "function igGameFlow(m) { Msg.start(0, m); Msg.send(); Msg.end(); }\n"
    "function igChallenge() { return _global.igChallenge == undefined ? 0 : _global.igChallenge; }\n"
    // The pad of the player who pressed: the exclusive one, else the first.
    "function igStartChallenge() {\n"
    "  Msg.start(999, 13); Msg.send(); var ch = Msg.end(\"channel\"); if (ch < 0 || ch > 4) { ch = 0; }\n"
    "  var flow = igChallenge(); igLeave(); trace(\"challenge start \" + flow);\n"
    "  Msg.start(0, flow); Msg.send(ch); Msg.end();\n"
    "}\n"
    // Continue after a challenge goes back to its own screen: a lightning
    // challenge to the browser, a speed-zone one outside a career to its
    // levels; a career's testing session leaves as any race does.
    "function igContinue() {\n"
    "  Msg.start(999, 1); Msg.send(); var gm = Msg.end(\"mode\");\n"
    "  igLeave();\n"
    "  if (igChallenge() == 22 && gm == 4) { igGameFlow(24); }\n"
    "  else if (igChallenge() == 23 && gm != 2) { igGameFlow(25); }\n"
    "  else { igGameFlow(11); }\n"
    "}\n"
    "function igAct() {\n"
    "  var item = igLabels[igAt];\n"
    "  if (igName == \"pause\") {\n"
    "    if (item == \"Resume\") { igPaused = false; igLeave(); igGameFlow(3); }\n"
    "    if (item == \"Pit Options\") { igOpen(\"pitoptions\"); }\n"
    "    if (item == \"Settings\") { igOpenOver(\"settings\", \"screens/temp/settings.vmv\", \"pause\"); }\n"
    "    if (item == \"Restart\") { igPaused = false; igLeave(); igGameFlow(30); }\n"
    "    if (item == \"Quit Race\") { igPaused = false; igLeave(); igGameFlow(10); }\n"
    "  } else if (igName == \"pitoptions\") {\n"
    "    if (igPaused) { igOpen(\"pause\"); } else { Msg.start(34, 3); Msg.send(igPlayer); Msg.end(); igLeave(); }\n"
    "  } else if (igName == \"pitnow\") {\n"
    "    Msg.start(19, 0); Msg.send(igPlayer, igAt == 0 ? 1 : 0); Msg.end(); igLeave();\n"
    "  } else if (igName == \"blackflag\") {\n"
    "    igLeave(); igGameFlow(item == \"Quit Race\" ? 10 : 3);\n"
    "  } else if (igName == \"weekend\") {\n"
    "    var flow = new Object();\n"
    "    flow[\"Practice\"] = 1; flow[\"Qualify\"] = 4; flow[\"Sorvic 125\"] = 61; flow[\"Happy Hour\"] = 5;\n"
    "    flow[\"Start Race\"] = 6; flow[\"Quit\"] = 11;\n"
    "    if (flow[item] != undefined) { igLeave(); igGameFlow(flow[item]); }\n"
    "    if (item == \"Car Setup\") { igOpenOver(\"carsetup\", \"screens/temp/carsetup.vmv\", \"weekend\"); }\n"
    "  } else if (igName == \"replay\") {\n"
    "    if (item == \"Pause\") { Msg.start(30, 1); Msg.send(); Msg.end(); }\n"
    "    if (item == \"Speed\") { Msg.start(30, 0); Msg.send(); Msg.end(); }\n"
    "    if (item == \"Camera\") { Msg.start(30, 2); Msg.send(); var cam = Msg.end(\"name\"); igValues[2] = cam; igDraw(); }\n"
    "    if (item == \"Next Reel\") { Msg.start(30, 3); Msg.send(); Msg.end(); }\n"
    "    if (item == \"Quit\") { Msg.start(30, 5); Msg.send(); Msg.end(); igLeave(); igGameFlow(12); }\n"
    "  } else if (igName == \"capture\") {\n"
    "    var ops = new Array(5, 6, 6, 7, 8, 9, 14, 15, 16);\n"
    "    Msg.start(41, ops[igAt]); Msg.send(igAt == 1 ? 1 : igAt == 2 ? -1 : 0); Msg.end();\n"
    "  } else if (igName == \"pressstart\") {\n"
    "    igStartChallenge();\n"
    "  } else if (igName == \"lightres\" || igName == \"szres\") {\n"
    "    igOpen(\"stats\");\n"
    "  } else if (igName == \"stats\" || igName == \"winner\" || igName == \"leaderboard\" || igName == \"bestlaps\" ||\n"
    "             igName == \"poles\") {\n"
    "    igOpen(\"postrace\");\n"
    "  } else if (igName == \"postrace\") {\n"
    "    if (item == \"Continue\") { igContinue(); }\n"
    // The replay from the menu plays under the replay screen until its Quit.
    "    if (item == \"Replay\") { igLeave(); igGameFlow(31); igOpen(\"replay\"); }\n"
    "    if (item == \"Leaderboard\") { igOpen(\"leaderboard\"); }\n"
    "    if (item == \"Best Laps\") { igOpen(\"bestlaps\"); }\n"
    "    if (item == \"Pole Awards\") { igOpen(\"poles\"); }\n"
    "  }\n"
    "}\n"
    "function igBack() {\n"
    "  if (igName == \"pause\") { igPaused = false; igLeave(); igGameFlow(3); }\n"
    "  else if (igName == \"pressstart\") { igLeave(); igGameFlow(11); }\n"
    "  else if (igName == \"pitoptions\") {\n"
    "    if (igPaused) { igOpen(\"pause\"); } else { Msg.start(34, 4); Msg.send(igPlayer); Msg.end(); igLeave(); }\n"
    "  } else if (igName == \"capture\") { igLeave(); }\n"
    "  else if (igName == \"leaderboard\" || igName == \"bestlaps\" || igName == \"poles\") { igOpen(\"postrace\"); }\n"
    "}\n"
    // Answers true when a menu took the key.
    "_global.igMenuKey = function(code) {\n"
    "  if (igName == \"\") { return false; }\n"
    "  if (igName == \"settings\" || igName == \"carsetup\") { return true; }\n"
    "  if (code == 38 && igAt > 0) { igAt = igAt - 1; igDraw(); }\n"
    "  if (code == 40 && igAt < igCount - 1) { igAt = igAt + 1; igDraw(); }\n"
    "  if (igName == \"pitoptions\" && (code == 37 || code == 39)) { igPitStep(code == 37 ? -1 : 1); }\n"
    "  if (code == 302 || code == 301) { igAct(); }\n"
    "  if (code == 304) { igBack(); }\n"
    "  return true;\n"
    "};\n"
    // The weekend ticker moves on every two seconds.
    "function igTickerClock() { if (igName == \"weekend\" && igTicker.racers > 0) { igTickerStep(); } }\n"
    "var igTickerTimer = setInterval(igTickerClock, 2000);\n"
    // What the root and the game call.
    "_global.IGMenuShow = function(name, player) { if (player != undefined) { igPlayer = player * 1; } igOpen(name); };\n"
    "_global.IGMenuHide = function() { igHide(); };\n"
    // Each menu hangs itself where the in-game root's MasterFlow looks.
    "if (_global.igScreens == undefined) { _global.igScreens = new Object(); }\n"
    "var igNames = new Array(\"pause\", \"pitoptions\", \"pitnow\", \"blackflag\", \"weekend\", \"replay\", \"capture\",\n"
    "  \"stats\", \"postrace\", \"leaderboard\", \"winner\", \"bestlaps\", \"poles\", \"lightres\", \"pressstart\", \"szres\",\n"
    "  \"allstarres\");\n"
    "for (var n = 0; n < igNames.length; n++) {\n"
    "  var screen = new Object(); screen.name = igNames[n];\n"
    "  screen.show = function(on) { if (on) { igOpen(this.name); } else if (igName == this.name) { igHide(); } };\n"
    "  _global.igScreens[igNames[n]] = screen;\n"
    "}\n"
    "_global.IGMenuName = function() { return igName; };\n"
    "_global.AdvanceToBlackFlagMenu = function() { igOpen(\"blackflag\"); };\n"
    // The race calls these as an all-star race's segment ends and as the
    // field goes on.
    "_global.AdvanceToAllStarResults = function() { igOpen(\"allstarres\"); };\n"
    "_global.AdvanceFromAllStarResults = function() { if (igName == \"allstarres\") { igHide(); } };\n"
    // A lightning challenge (game mode 4) shows its results first, once a race.
    "_global.AdvanceToPostRaceMenu = function() {\n"
    "  if (igName == \"lightres\" || igName == \"szres\") { return; }\n"
    "  Msg.start(999, 1); Msg.send(); var gm = Msg.end(\"mode\");\n"
    "  igOpen(gm == 4 ? \"lightres\" : igChallenge() == 23 ? \"szres\" : \"stats\");\n"
    "};\n"
    "_global.AdvanceToRaceWeekend = function() { igOpen(igChallenge() != 0 ? \"pressstart\" : \"weekend\"); };\n"
    "_global.ShowWinnerBanner = function() { igOpen(\"winner\"); };\n"
    "_global.ReplaySetTitle = function(title, line2, line3, a, b) {\n"
    "  var r = _global.igMenuRoot; r.igTitle = title;\n"
    "  r.igInfo = line2 == undefined ? \" \" : line2 + \"   \" + line3 + \"   \" + a + \"   \" + b;\n"
    "};\n"
    "igVisible(false);\n";
}  // namespace

// The result is definitions alone: nothing shows until the lines from InGameMenuPlace put these
// characters on a frame. The two functions agree by character name, so a rename here must be made
// there too. The text fields name the fonts "title" and "body", which the movie has to declare
// ahead of this text, as InGameMenus does. Each field is bound to a variable such as igTitle or
// igL0; the menu script writes those on _global.igMenuRoot, so the fields must sit on the timeline
// where that script runs.
std::string InGameMenuCharacters() {
  // The panel, title bar and focus bar are wrapped in sprites because the script hides and shows
  // them by instance name, and a bare shape cannot carry one. The text fields need no name, since
  // the script reaches them by variable. The sizes fit the positions in InGameMenuPlace: the panel
  // at x 147 is 560 wide and ends at 707, the focus bar at 157 is 540 wide and ends at 697, ten
  // inside on both sides, and the 520-wide title, info and help boxes at 167 end at 687.
  std::string s =
      "shape igPanelShape rect 0 0 560 400 fill #E0101828\n"
      "shape igTitleShape rect 0 0 560 44 fill #203050\n"
      "shape igFocusShape rect 0 0 540 30 fill #3060C0\n"
      "sprite igPanelSprite { frame { place igPanelShape depth 1 } }\n"
      "sprite igTitleSprite { frame { place igTitleShape depth 1 } }\n"
      "sprite igFocusSprite { frame { place igFocusShape depth 1 } }\n"
      "text igTitleText box 0 0 520 32 font title height 24 color #FFF0C040 var \"igTitle\" init \"\"\n"
      "text igInfoText box 0 0 520 28 font body height 20 color #FFC0C8D8 var \"igInfo\" init \"\"\n"
      "text igTickerText box 0 0 640 28 font body height 20 color #FFF0F0F0 var \"igTickerLine\" init \"\"\n"
      "text igHelpText box 0 0 520 28 font body height 20 color #FFC0C8D8 var \"igHelp\" init \"\"\n";
  // The limit of nine is kept by hand in several places: this loop, the one in InGameMenuPlace,
  // the clearing loop in igVisible, and the cap and loop in igDraw. They have to change together.
  // A longer list is cut, not scrolled: igDraw sets igCount to 9 and the down key stops at igCount
  // - 1, so a tenth row could be neither seen nor picked. The capture screen already uses the full
  // nine.
  for (int i = 0; i < 9; ++i) {
    // The suffix is the plain index, 0 to 8, without padding, because the script builds the same
    // names with "igL" + i and "igV" + i. It goes into two different names on a line: the
    // character, such as igLabel3, which InGameMenuPlace puts on the frame, and the variable,
    // igL3, which igDraw fills. If the variable names drift apart, the row is placed but its text
    // never arrives.
    const std::string n = std::to_string(i);
    // A label is more than display text. For the pause, weekend, replay and post-race menus igAct
    // matches igLabels[igAt] against strings such as "Resume", so a label reworded in igOpen but
    // not in igAct gives a row that does nothing. The weekend's rows come from handler 110, whose
    // answers must match the keys of igAct's flow table in the same way. The capture screen goes
    // by position instead: igAt indexes its table of nine operations.
    s += "text igLabel" + n + " box 0 0 300 28 font body height 20 color #FFFFFFFF var \"igL" + n + "\" init \"\"\n";
    // The value column may stay empty: igDraw writes a space where igValues has no entry, so menus
    // of plain choices pass an empty array. The replay screen starts that way and later sets
    // igValues[2], its Camera row, to the name the handler answers, then calls igDraw again. The
    // all-star running order uses the column for a second car: seven cars give four rows, first
    // and second place side by side in row 0 and a blank to the right of the seventh.
    s += "text igValue" + n + " box 0 0 230 28 font body height 20 color #FFF0C040 var \"igV" + n + "\" init \"\"\n";
  }
  // Ten fixed definitions and eighteen row fields make 28 lines, and the last one ends in a
  // newline too, so a caller can put the opening of its frame straight after this text. The names
  // are fixed and begin with "ig"; a movie that takes this text in should add it once and keep
  // those names free of its own characters.
  return s;
}

// These lines belong inside a frame block of a movie that also holds the text from
// InGameMenuCharacters. They take 25 consecutive depths, from depth to depth + 24: seven for the
// fixed parts and two for each of the nine rows. With the 40 that InGameMenus passes, that is 40
// to 64. A caller with placements of its own must keep the whole range free, since a depth holds
// one object at a time, and must pick a base above whatever the menus are to cover. The number is
// not checked here.
std::string InGameMenuPlace(int depth) {
  // Turns an offset into the depth part of a place line: with a base of 40, d(2) gives " depth
  // 42". The leading space lets it follow a character name directly. Every placement below goes
  // through it, so the menus keep their inner order wherever the caller puts them. The base is
  // captured by reference, which holds because the lambda is not used after this call returns.
  const auto d = [&](int k) { return " depth " + std::to_string(depth + k); };
  // The offsets set the drawing order, lowest at the back. The focus bar at 2 lies over the panel
  // yet under the row text, so the picked row stays readable. The instance names igPanel,
  // igTitleBar and igFocus are the ones igVisible switches, and igDraw moves igFocus, so they must
  // match the script. Down the page, the title bar covers 40 to 84, the information line runs from
  // 84 to 112, where the first row's bar begins, and the ticker at 446 sits below the panel, which
  // ends at 440.
  std::string s = "  place igPanelSprite" + d(0) + " name \"igPanel\" at 147 40\n" + "  place igTitleSprite" + d(1) +
                  " name \"igTitleBar\" at 147 40\n" + "  place igFocusSprite" + d(2) + " name \"igFocus\" at 157 112\n" +
                  "  place igTitleText" + d(3) + " at 167 46\n" + "  place igInfoText" + d(4) + " at 167 84\n" +
                  "  place igHelpText" + d(5) + " at 167 404\n" + "  place igTickerText" + d(6) + " at 107 446\n";
  // Rows take two depths apiece after the seven fixed ones, label first: row 0 gets offsets 7 and
  // 8, row 1 gets 9 and 10, and row 8 gets 23 and 24, so no two placements share a depth. A new
  // fixed part at offset 7 would collide with the first label; adding one means raising both row
  // formulas, and the range a caller must keep free grows with it.
  for (int i = 0; i < 9; ++i) {
    // The step of 32 is shared with igDraw, which puts the focus bar at 112 + igAt * 32. Row 3 has
    // its text at 113 + 96 = 209 and its bar at 208; the bar is 30 high and the text box 28, which
    // leaves one unit above and one below. A change to the step or the start in one place alone
    // makes the highlight drift off its row. Row 8 runs from 369 to 397, just above the help line
    // at 404, so a tenth row at 401 would run into it.
    const std::string y = std::to_string(113 + i * 32);
    // The left edge of 167 is shared with the title, information and help lines. For row 4 and a
    // base depth of 40 this gives "place igLabel4 depth 55 at 167 241". The field is placed
    // whether or not the open menu has a fifth row: the script does not add or remove rows, igDraw
    // writes a space into the spare ones, and igVisible blanks all nine on closing.
    s += "  place igLabel" + std::to_string(i) + d(7 + 2 * i) + " at 167 " + y + "\n";
    // The label box ends at 467, the value starts ten further on, and its width of 230 takes it to
    // the panel's right edge at 707. Widening either box in InGameMenuCharacters means moving this
    // x or narrowing the other, or the columns overlap. On the pit screen these values are strings
    // from the handler, asked for again after a left or right key. igPitStep wraps at both ends:
    // Tires run from 0 to 3, so left from 0 gives 3 and right from 3 gives 0.
    s += "  place igValue" + std::to_string(i) + d(8 + 2 * i) + " at 477 " + y + "\n";
  }
  // The 25 lines come without a frame header or actions; the caller supplies both. The menu script
  // needs these placements present, because its last line calls igVisible(false), which hides the
  // panel, title bar and focus bar by name. Without that call an empty panel would stand on the
  // screen from the start. The positions also have to work at half size: for a pit popup while
  // driving, igVisible scales the root to 50 and moves it to 370, 4, so the title at 167, 46 lands
  // at 453.5, 27.
  return s;
}

// The script is handed over raw, and InGameMenus passes it through Js before it goes into an
// actions block. Its first line keeps "this" in _global.igMenuRoot, so it must run on the timeline
// that holds the placed fields. It should run once, as a further run would start a second ticker
// interval beside the first. It installs no key listener: the host calls _global.igMenuKey with a
// key code and gets true when a menu took it. While the settings or car set-up clip is open, the
// answer is true but the menus do nothing with the key.
std::string InGameMenuScript() { return kMenuScript; }

// The menus alone, with a key listener.
std::string InGameMenus() {
  // The order counts: fonts come before the characters that name them, characters before the frame
  // that places them, and the actions follow the placements they work on. The listener is joined
  // to the menu script inside one Js call, so igMenuKey is defined by the time a key can arrive;
  // its answer is dropped because this movie has no other use for the key. stop() holds the movie
  // on its frame. The menu script leaves everything hidden, so no menu shows until a global such
  // as IGMenuShow is called.
  return std::string("movie \"screens/ig/menus\"\nms 33\nfont body \"Velo Sans\"\nfont title \"Velo Sans Outline\"\n") +
         InGameMenuCharacters() + "frame {\n" + InGameMenuPlace(40) + "  actions { " +
         Js(InGameMenuScript() +
            "var igKeys = new Object();\n"
            "igKeys.onKeyDown = function() { _global.igMenuKey(Key.getCode()); };\n"
            "Key.addListener(igKeys);\n"
            "stop();\n") +
         " }\n}\n";
}

}  // namespace vuiproj
