// The create-a-car screen's script (handler 2500) beside the scene's turning
// custom car (object 0); an answer of one field is the value itself. Colours go through
// the HSV picker: A on a colour row picks the part to change (hue, saturation,
// value), left and right step it by 16, or by 1 with the fine input (X).
#include "vuiproj/vuiproj_createacar.h"

namespace vuiproj {

const char kCreateACarScript[] =
    "var cacLabels = new Array(\"Make\", \"Paint Scheme\", \"Colour 1\", \"Colour 2\", \"Colour 3\", \"Colour 4\",\n"
    "  \"Sponsor 1\", \"Sponsor 2\", \"Sponsor 3\", \"Sponsor 4\", \"Sponsor 5\", \"Number\", \"Number Font\", \"Stickers\",\n"
    "  \"Kit Car\", \"Helmet\", \"Suit\", \"Shades\", \"Save\", \"Create-a-Driver\");\n"
    "var cacKit = false;\n"
    "var cacPart = 0; var cacFine = false; var cacParts = new Array(\"hue\", \"saturation\", \"value\");\n"
    "function cacHex(c) {\n"
    "  var h = \"0123456789ABCDEF\"; var s = \"#\";\n"
    "  for (var i = 20; i >= 0; i = i - 4) { s = s + h.charAt((c >> i) & 15); }\n"
    "  return s;\n"
    "}\n"
    // A row's value: each step message with step 0 answers it.
    "function cacValue(row) {\n"
    "  if (row == 0) { Msg.start(2500, 25); Msg.send(0); return Msg.end(\"v\"); }\n"
    "  if (row == 1) { Msg.start(2500, 14); Msg.send(0); return Msg.end(\"v\"); }\n"
    "  if (row >= 2 && row <= 5) { return \"\"; }\n"
    "  if (row >= 6 && row <= 10) { Msg.start(2500, 10); Msg.send(row - 6, 0); var a = Msg.end(\"v\"); return a == \"\" ? \"No sponsor\" : a; }\n"
    "  if (row == 11) { Msg.start(2500, 16); Msg.send(0); return \"#\" + Msg.end(\"v\"); }\n"
    "  if (row == 12) { Msg.start(2500, 18); Msg.send(0); return Msg.end(\"v\"); }\n"
    "  if (row == 13) { Msg.start(2500, 20); Msg.send(0); return Msg.end(\"v\"); }\n"
    "  if (row == 14) { return cacKit ? \"On\" : \"Off\"; }\n"
    "  if (row >= 15 && row <= 17) { Msg.start(2500, 6 + row); Msg.send(0); return Msg.end(\"v\"); }\n"
    "  return \"\";\n"
    "}\n"
    // A colour row shows its colour as a swatch beside the label.
    "function cacRows() {\n"
    "  var rows = new Array();\n"
    "  for (var i = 0; i < cacLabels.length; i++) { rows.push(i >= 18 || (i >= 2 && i <= 5) ? cacLabels[i] : cacLabels[i] + \": \" + cacValue(i)); }\n"
    "  return rows;\n"
    "}\n"
    "function cacColourOf(row) { Msg.start(2500, 7); Msg.send(row - 2); return Msg.end(\"v\"); }\n"
    "function cacSwatches() {\n"
    "  var on = _global.MasterFlow.top() == \"cac\";\n"
    "  for (var i = 0; i < 9; i++) {\n"
    "    var row = listTop + i; var sw = listStage[\"swatch\" + i];\n"
    "    var show = on && row >= 2 && row <= 5; sw._visible = show;\n"
    "    if (show) { var c = new Color(sw); c.setRGB(cacColourOf(row)); }\n"
    "  }\n"
    "}\n"
    "function cacOpen() {\n"
    "  Msg.start(2500, 0); Msg.send(); var r = Msg.end(\"career\", \"series\");\n"
    // Outside a career the first series' free design (skin slot 5; slot 0
    // is the career's own car, which driver select does not offer) is edited.
    "  if (!r.career) { Msg.start(2500, 12); Msg.send(0); Msg.end(); Msg.start(2500, 2); Msg.send(5); Msg.end(); }\n"
    "  Msg.start(2500, 3); Msg.send(); Msg.end();\n"
    "  cacKit = false; cacPart = 0; cacFine = false; trace(\"create-a-car career \" + r.career + \" series \" + r.series);\n"
    "  _global.MasterFlow.push(\"cac\");\n"
    "  showCar(300000000); turnCar(true);\n"
    "}\n"
    "function cacClose() {\n"
    "  if (cacFine) { cacFine = false; Msg.start(2500, 26); Msg.send(false); Msg.end(); }\n"
    "  Msg.start(2500, 4); Msg.send(); Msg.end();\n"
    "  Msg.start(2500, 24); Msg.send(); Msg.end();\n"
    "  Msg.start(2500, 1); Msg.send(); Msg.end();\n"
    "  trace(\"create-a-car saved\");\n"
    "}\n"
    // Colours: to HSV, the picked part a step on (the hue wraps, saturation
    // and value stop at 0 and 255), back to RGB, stored. A hue change lifts a
    // grey so the new hue shows.
    "function cacColour(i, step) {\n"
    "  Msg.start(2500, 7); Msg.send(i); var c = Msg.end(\"v\");\n"
    "  Msg.start(2500, 6); Msg.send(c); var hsv = Msg.end(\"h\", \"s\", \"v\");\n"
    "  var d = step * (cacFine ? 1 : 16); var h = hsv.h; var s = hsv.s; var v = hsv.v;\n"
    "  if (cacPart == 0) { h = (h + d + 256) % 256; s = s < 128 ? 200 : s; v = v < 96 ? 200 : v; }\n"
    "  else if (cacPart == 1) { s = s + d; s = s < 0 ? 0 : (s > 255 ? 255 : s); }\n"
    "  else { v = v + d; v = v < 0 ? 0 : (v > 255 ? 255 : v); }\n"
    "  Msg.start(2500, 5); Msg.send(h, s, v); var rgb = Msg.end(\"v\");\n"
    "  Msg.start(2500, 8); Msg.send(i, rgb); Msg.end();\n"
    "}\n"
    // The fine input: steps of 1 and the picker's quicker repeat.
    "function cacFineInput() {\n"
    "  cacFine = !cacFine; Msg.start(2500, 26); Msg.send(cacFine); Msg.end();\n"
    "  trace(\"create-a-car fine input \" + (cacFine ? \"on\" : \"off\"));\n"
    "}\n"
    "function cacStep(row, step) {\n"
    "  if (row == 0) { Msg.start(2500, 25); Msg.send(step); Msg.end(); }\n"
    "  else if (row == 1) { Msg.start(2500, 14); Msg.send(step); Msg.end(); }\n"
    "  else if (row >= 2 && row <= 5) { cacColour(row - 2, step); }\n"
    "  else if (row >= 6 && row <= 10) { Msg.start(2500, 10); Msg.send(row - 6, step); Msg.end(); }\n"
    "  else if (row == 11) { Msg.start(2500, 16); Msg.send(step); Msg.end(); }\n"
    "  else if (row == 12) { Msg.start(2500, 18); Msg.send(step); Msg.end(); }\n"
    "  else if (row == 13) { Msg.start(2500, 20); Msg.send(step); Msg.end(); }\n"
    "  else if (row == 14) { cacKit = !cacKit; Msg.start(2500, 27); Msg.send(cacKit); Msg.end(); }\n"
    "  else if (row >= 15 && row <= 17) { Msg.start(2500, 6 + row); Msg.send(step); Msg.end(); }\n"
    "  else { return; }\n"
    "  trace(\"create-a-car \" + cacLabels[row] + \" \" + (row >= 2 && row <= 5 ? cacHex(cacColourOf(row)) : cacValue(row)));\n"
    // A change of the car's look starts a new bake; the turning car takes
    // the new paint once it has come.
    "  if (row <= 14) {\n"
    "    Msg.start(20, 17); Msg.send(0); var r = Msg.end(\"x\", \"y\", \"z\");\n"
    "    trace(\"create-a-car car turned to \" + r.y); showCar(300000000);\n"
    "  }\n"
    "  var keep = focusAt; showScreen(\"cac\"); focusAt = keep; showFocus();\n"
    "}\n"
    "function cacChoose(row) {\n"
    "  if (row >= 2 && row <= 5) { cacPart = (cacPart + 1) % 3; trace(\"create-a-car picker \" + cacParts[cacPart]); }\n"
    "  if (row == 18) { Msg.start(2500, 24); Msg.send(); Msg.end(); trace(\"create-a-car saved\"); }\n"
    "  if (row == 19) { cadOpen(); }\n"
    "}\n";

}  // namespace vuiproj
