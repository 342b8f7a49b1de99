// loaddata.dat writer.
#include "loaddata/loaddata.h"

#include <algorithm>
#include <cmath>

#include "cli/cli.h"
#include "discart/discart.h"
#include "resfile/discfiles.h"
#include "resfile/resfile.h"
#include "trackgen/trackgen.h"

namespace loaddata {
namespace {
using discart::Align;
using discart::Canvas;
using discart::Rgb;

// The tips under the track's banner: the first is the controller's.
struct TipT {
  const char* title;
  const char* text;
  int art;  // 0 pad, 1 track, 2 car, 3 pit, 4 flag, 5 trophy, 6 draft
};
constexpr TipT kTips[] = {
    {"Controls", "R trigger is the throttle, L trigger the brake and the stick steers. Y changes the camera, Start pauses the race.", 0},
    {"Brake Early", "Brake before the turn in a straight line, then roll onto the throttle as the car points down the next straight.", 1},
    {"Drafting", "Tuck in behind the car ahead: the draft pulls you along. Pull out late and slingshot past.", 6},
    {"Pit Stops", "Watch your fuel and tires. A stop for four fresh tires costs time now and wins it back later.", 3},
    {"Cautions", "When the yellow flag flies, hold your place behind the pace car. A caution is the cheapest time to pit.", 4},
    {"Tire Wear", "Sliding wears the tires. A smooth line keeps the grip for the last laps.", 2},
    {"Set-up", "Change the car's set-up before the race: the meters show yours against the track's own.", 2},
    {"The High Line", "The outside groove carries more speed off the turn on the big ovals; the inside is shorter.", 1},
    {"Lapped Cars", "Lapped cars give way when they can. Pass them on the straights, not in the turns.", 6},
    {"Damage", "Contact bends the body and costs downforce. Bring a hurt car to the pits for repairs.", 3},
    {"Style Points", "Clean passes, laps led and wins earn style points that open reward cards in Extras.", 5},
    {"The Last Lap", "The white flag means one lap to go. Save a run for the last turn.", 4},
    {"Qualifying", "A clean qualifying lap puts you near the front, away from the trouble in the pack.", 1},
};
constexpr TipT kPrologueTip = {"Your First Race", "Show the team what you can do: keep it clean, finish well, and a ride in the Crown Circuit is yours.", 2};

// What the front end's loading screens tell about the game's modes (the
// fourth is the lightning challenges', the seventh the speed zone's, the
// eighth the career's).
constexpr TipT kHints[] = {
    {"Quick Race", "Pick a series, a track and a driver, and go racing in seconds.", 2},
    {"Season", "Run a whole season of the Crown Circuit and fight for the championship.", 5},
    {"Create-a-Car", "Paint your own car: colours, number and sponsors, then race it anywhere.", 2},
    {"Lightning Challenges", "Famous moments to race again: meet every goal of a challenge to win it.", 4},
    {"Reward Cards", "Spend your style points in Extras on cars, paint schemes, tracks and races.", 5},
    {"Create-a-Driver", "Make a driver of your own, with a face, a helmet and a name, and race as yourself.", 2},
    {"Speed Zone", "Drive the training courses against the clock for medals.", 1},
    {"Career", "Win races, earn offers from the teams and climb the series to the Crown Circuit.", 5},
    {"Two Players", "Two players race side by side on a split screen.", 6},
    {"Trophy Room", "Every trophy you win stands in your trophy room.", 5},
    {"Saving", "Your progress saves to the memory card in slot A.", 3},
    {"Pit Strategy", "A stop under green costs a lap at the short tracks. Time your stops with the cautions.", 3},
    {"Night Races", "Oval Park races under the lights: watch for the glow of the cars ahead.", 1},
    {"Championship", "Points go to every finisher: a season is won by finishing every race, not only by winning.", 4},
};

// A picture of the tip's subject in the box (x0, y0) - (x1, y1).
void Art(Canvas& c, int art, s32 x0, s32 y0, s32 x1, s32 y1, u32 seed) {
  const float cx = float(x0 + x1) / 2, cy = float(y0 + y1) / 2, w = float(x1 - x0), h = float(y1 - y0);
  c.RoundRect(x0, y0, x1, y1, 12, {12, 20, 50});
  c.RoundRect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, 10, {28, 44, 100});
  const auto& tracks = discart::Tracks();
  switch (art) {
    case 0: {  // a pad: its body, stick, buttons and triggers
      c.RoundRect(s32(cx - w * 0.3f), s32(cy - h * 0.28f), s32(cx - w * 0.18f), s32(cy - h * 0.18f), 4, discart::kSilver);
      c.RoundRect(s32(cx + w * 0.18f), s32(cy - h * 0.28f), s32(cx + w * 0.3f), s32(cy - h * 0.18f), 4, discart::kSilver);
      c.Ellipse(cx - w * 0.22f, cy + h * 0.02f, w * 0.18f, h * 0.22f, {90, 80, 150});
      c.Ellipse(cx + w * 0.22f, cy + h * 0.02f, w * 0.18f, h * 0.22f, {90, 80, 150});
      c.Rect(s32(cx - w * 0.22f), s32(cy - h * 0.2f), s32(cx + w * 0.22f), s32(cy + h * 0.16f), {90, 80, 150});
      c.Disc(cx - w * 0.2f, cy - h * 0.02f, h * 0.08f, {50, 50, 60});
      c.Disc(cx - w * 0.2f, cy - h * 0.02f, h * 0.05f, discart::kSilver);
      c.Disc(cx + w * 0.2f, cy, h * 0.08f, {30, 150, 80});
      c.Disc(cx + w * 0.28f, cy - h * 0.08f, h * 0.045f, {200, 60, 60});
      c.Disc(cx + w * 0.12f, cy - h * 0.1f, h * 0.045f, discart::kSilver);
      c.Text("R", s32(cx + w * 0.24f), s32(cy - h * 0.33f), 16, true, discart::kWhite);
      c.Text("L", s32(cx - w * 0.24f), s32(cy - h * 0.33f), 16, true, discart::kWhite);
      c.Text("A", s32(cx + w * 0.2f), s32(cy), 14, true, discart::kWhite);
      break;
    }
    case 1: {  // a track's plan, a car on its first straight
      const trackgen::Params& p = tracks[seed % tracks.size()];
      c.RoundRect(x0 + 6, y0 + 6, x1 - 6, y1 - 6, 8, discart::Shade(discart::kGrass, p.night ? 0.5f : 1.0f));
      const float scale = std::min(w * 0.4f, h * 0.5f / 0.6f), ty = cy - 8;
      discart::TrackPlan(c, p, cx, ty, scale, 7, discart::kWhite, discart::kAsphalt, 0.6f);
      float px, py, qx, qy;
      discart::PlanPoint(p, 0.12f, &px, &py);
      discart::PlanPoint(p, 0.13f, &qx, &qy);
      discart::CarTop(c, cx + px * scale, ty + py * scale * 0.6f, 16, std::atan2((qy - py) * 0.6f, qx - px),
                      discart::TeamColour(seed), discart::kWhite);
      c.Text(p.name, s32(cx), y1 - 20, 16, true, discart::kGold, Align::Centre, s32(w) - 16, 1);
      break;
    }
    case 2:  // a car from the side
      c.Rect(x0 + 6, s32(cy + h * 0.22f), x1 - 6, y1 - 6, discart::kAsphalt);
      discart::CarSide(c, x0 + w * 0.08f, cy + h * 0.26f, w * 0.84f, discart::TeamColour(seed), discart::kWhite,
                       s32(seed % 89 + 1));
      break;
    case 3: {  // the pit: a stall, a car and fresh tires
      c.Rect(x0 + 6, s32(cy + h * 0.2f), x1 - 6, y1 - 6, {90, 90, 96});
      for (s32 x = x0 + 10; x < x1 - 10; x += 24) c.Rect(x, s32(cy + h * 0.2f), x + 12, s32(cy + h * 0.23f), discart::kGold);
      discart::CarSide(c, x0 + w * 0.06f, cy + h * 0.3f, w * 0.6f, discart::TeamColour(seed), discart::kGold, s32(seed % 40 + 2));
      for (int k = 0; k < 2; ++k) {
        c.Disc(x1 - w * 0.18f, cy + h * 0.25f - float(k) * h * 0.2f, h * 0.11f, discart::kBlack);
        c.Disc(x1 - w * 0.18f, cy + h * 0.25f - float(k) * h * 0.2f, h * 0.05f, discart::kSilver);
      }
      break;
    }
    case 4:  // the flags
      discart::Flag(c, cx - w * 0.32f, cy + h * 0.38f, h * 0.42f, float(seed));
      c.Line(cx + w * 0.1f, cy + h * 0.38f, cx + w * 0.1f, cy - h * 0.3f, 3, {150, 120, 80});
      c.Polygon({cx + w * 0.1f, cy - h * 0.3f, cx + w * 0.38f, cy - h * 0.26f, cx + w * 0.36f, cy - h * 0.02f,
                 cx + w * 0.1f, cy - h * 0.06f},
                seed % 2 ? Rgb{240, 210, 30} : Rgb{250, 250, 250});
      break;
    case 5:  // a trophy
      discart::Trophy(c, cx, y1 - 14, h * 0.8f, discart::kGold);
      break;
    default:  // two cars nose to tail
      c.Rect(x0 + 6, s32(cy + h * 0.1f), x1 - 6, y1 - 6, discart::kAsphalt);
      c.Rect(x0 + 6, s32(cy + h * 0.1f), x1 - 6, s32(cy + h * 0.12f), discart::kWhite);
      discart::CarSide(c, x0 + w * 0.52f, cy + h * 0.3f, w * 0.42f, discart::TeamColour(seed), discart::kWhite, s32(seed % 30 + 3));
      discart::CarSide(c, x0 + w * 0.06f, cy + h * 0.3f, w * 0.42f, discart::TeamColour(seed + 5), discart::kGold, s32(seed % 50 + 40));
      for (int k = 0; k < 4; ++k) c.Line(x0 + w * 0.02f, cy + float(k) * 6, x0 + w * 0.06f, cy + float(k) * 6, 2, discart::kSilver);
      break;
  }
}

// A tip under the banner: 640 x 284 (the screen's lower 282 lines). The
// progress bar runs at x 428-590 over lines 234-242.
texfile::Image TipPicture(const TipT& t, u32 seed) {
  Canvas c(640, 284);
  c.VGradient(0, c.H(), {20, 32, 80}, {6, 10, 28});
  c.Stripes(0, 0, c.W(), c.H(), 48, 10);
  c.Rect(0, 0, c.W(), 4, discart::kGold);
  Art(c, t.art, 28, 24, 238, 224, seed);
  c.Text("TIP", 268, 40, 18, true, discart::kRed, Align::Left);
  c.Text(t.title, 318, 40, 26, true, discart::kGold, Align::Left, 300, 2);
  c.Paragraph(t.text, 268, 88, 21, false, discart::kWhite, 340, 30);
  return c.Image();
}

// A front-end hint: the whole screen, 640 x 448, with the bar at lines 400-408.
texfile::Image HintPicture(const TipT& t, u32 seed) {
  Canvas c(640, 448);
  c.VGradient(0, c.H(), {14, 24, 66}, {4, 6, 20});
  c.Stripes(0, 0, c.W(), c.H(), 64, 8);
  c.Rect(0, 0, c.W(), 56, {8, 14, 40});
  c.Rect(0, 56, c.W(), 60, discart::kRed);
  c.Rect(0, 60, c.W(), 63, discart::kWhite);
  discart::Title(c, 100, 26, 34);
  c.Text("DID YOU KNOW?", 600, 30, 18, true, discart::kWhite, Align::Right);
  Art(c, t.art, 60, 84, 580, 290, seed);
  c.Text(t.title, 320, 318, 30, true, discart::kGold, Align::Centre, 560, 2);
  c.Paragraph(t.text, 320, 354, 21, false, discart::kWhite, 560, 26, Align::Centre);
  return c.Image();
}

// The cold-boot picture, 640 x 448: the title over a night race at the oval.
texfile::Image ColdBootPicture() {
  Canvas c(640, 448);
  c.VGradient(0, 200, {4, 6, 24}, {24, 34, 80});
  u32 seed = 99;
  for (int k = 0; k < 90; ++k) {
    seed = seed * 1103515245u + 12345u;
    c.Disc(float(seed >> 8 & 1023) * 640.0f / 1024.0f, float(seed >> 18 & 255) * 150.0f / 256.0f, 0.8f, {220, 220, 255});
  }
  discart::Grandstand(c, 170, 236, true);
  c.Rect(0, 236, c.W(), 448, {26, 60, 30});
  const trackgen::Params& oval = discart::Tracks()[0];
  discart::TrackPlan(c, oval, 320, 326, 286, 20, {210, 210, 200}, discart::kAsphalt, 0.28f);
  // The pack down the front straight.
  for (int k = 0; k < 5; ++k)
    discart::CarSide(c, 60.0f + float(k) * 112.0f, 440 - float(k % 2) * 6, 104, discart::TeamColour(u32(k * 5 + 1)),
                     k % 2 ? discart::kGold : discart::kWhite, 3 + k * 11);
  discart::Title(c, 320, 86, 92);
  c.Text("STOCK CAR RACING", 320, 150, 22, true, discart::kWhite, Align::Centre, 0, 2);
  return c.Image();
}

// The banner over a tip, 640 x 168 (the screen's top 166 lines): the
// series' colours and the title; banner n > 0 names sample track n - 1.
texfile::Image BannerPicture(u32 n) {
  Canvas c(640, 168);
  c.VGradient(0, c.H(), {20, 40, 110}, {8, 14, 44});
  c.Stripes(0, 0, c.W(), c.H(), 40, 12);
  c.Chequer(0, 136, c.W(), 168, 16, discart::kWhite, discart::kBlack);
  c.Rect(0, 128, c.W(), 132, discart::kRed);
  c.Rect(0, 132, c.W(), 136, discart::kGold);
  const auto& tracks = discart::Tracks();
  if (n == 0 || n > tracks.size()) {
    discart::Title(c, 190, 56, 64);
    c.Text("CROWN CIRCUIT  RACE DAY", 190, 110, 16, true, discart::kWhite, Align::Centre, 340, 1);
    for (int k = 0; k < 2; ++k)
      discart::CarSide(c, 356.0f + float(k) * 142.0f, 120, 134, discart::TeamColour(u32(k * 4)),
                       k ? discart::kGold : discart::kWhite, 7 + k * 20);
  } else {
    const trackgen::Params& p = tracks[n - 1];
    discart::Title(c, 120, 50, 44);
    c.Text(p.fullName.empty() ? p.name : p.fullName, 400, 44, 30, true, discart::kGold, Align::Centre, 380, 2);
    c.Text(p.city.empty() ? "" : p.city + ", " + p.state, 400, 86, 18, false, discart::kWhite, Align::Centre, 380);
    discart::TrackPlan(c, p, 120, 100, 48, 4, discart::kWhite, discart::kAsphalt, 0.45f);
  }
  return c.Image();
}

// The progress bar's strip, 64 x 16: the top half is drawn (t 0 to 0.5),
// a gold bar lit from above.
texfile::Image BarPicture() {
  Canvas c(64, 16, discart::kGold);
  for (s32 y = 0; y < 8; ++y) c.Rect(0, y, 64, y + 1, discart::Mix({255, 240, 170}, {200, 120, 20}, float(y) / 7.0f));
  c.Rect(0, 8, 64, 16, {120, 70, 10});
  return c.Image();
}

std::vector<u8> File(const texfile::Image& img) {
  return resfile::MaterialTextureFile(discart::Rgb565Tiles(img), u16(img.Width), u16(img.Height), 4 /* 16-bit 565 */);
}

}  // namespace

texfile::Image PictureOf(u32 index, u32 numBanners) {
  if (index == 0) return ColdBootPicture();
  if (index == 1) return BarPicture();
  if (index >= 5 && index <= 17) return TipPicture(kTips[index - 5], index);
  if (index == 18) return TipPicture(kPrologueTip, index);
  if (index >= 19 && index < 19 + numBanners && index < 72) return BannerPicture(index - 19);
  if (index >= 72 && index <= 85) return HintPicture(kHints[index - 72], index);
  return {};
}

bool Build(u32 numBanners, std::vector<u8>* out, std::string* error) {
  std::vector<resfile::Entry> e(86);
  for (u32 i = 0; i < e.size(); ++i) {
    e[i].Label = "load" + std::to_string(i);
    const texfile::Image img = PictureOf(i, numBanners);
    if (img.Width) e[i].Data = File(img);
  }
  resfile::Options opt;
  opt.Compress = false;
  return resfile::Build(e, opt, *out, error);
}

bool WriteDiscFile(const std::string& dir, std::string* error) {
  std::vector<u8> image;
  return Build(4, &image, error) && cli::WriteFile(dir + "/loaddata.dat", image, error);
}

}  // namespace loaddata
