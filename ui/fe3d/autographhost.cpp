// The autograph host: script words to the mini-game's interface, and the
// scene object's update and draw in the front end's frame.
#include "ui/fe3d/autographhost.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "Source/Common/matrix/matrix.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/render/aggarage.h"
#include "game/render/autograph.h"
#include "game/render/presrand.h"
#include "platform/gx.h"
#include "platform/hostalloc.h"
#include "platform/mtx.h"
#include "platform/script.h"
#include "ui/fe3d/fe3dscene.h"

namespace {
using Words = std::vector<std::string>;

std::mutex g_lock;
std::vector<Words>* g_due = nullptr;  // host memory
u8 g_bScene = 0;

bool Number(const std::string& w, long lo, long hi, long* out = nullptr) {
  if (w.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  if (out) *out = v;
  return true;
}
long N(const std::string& w) { return std::strtol(w.c_str(), nullptr, 0); }

bool Check(const Words& a, std::string* error) {
  auto bad = [&](const char* why) {
    *error = std::string("autograph ") + (a.empty() ? "" : a[0]) + ": " + why;
    return false;
  };
  if (a.empty()) return bad("a word is needed (start, stop, settings, level, score, bonus, sound, offer, crowd, seed)");
  const std::string& w = a[0];
  constexpr long kS32 = 2147483647L;
  if (w == "start" || w == "stop" || w == "settings" || w == "offer") return a.size() == 1 || bad("takes no value");
  if (w == "level") return (a.size() == 2 && Number(a[1], -kS32 - 1, kS32)) || bad("level L");
  if (w == "score")
    return (a.size() == 5 && Number(a[1], -kS32 - 1, kS32) && Number(a[2], -kS32 - 1, kS32) &&
            Number(a[3], -kS32 - 1, kS32) && Number(a[4], -kS32 - 1, kS32)) ||
           bad("score HITS ATTEMPTS MULTIPLIER LEVEL");
  if (w == "bonus") return (a.size() == 2 && Number(a[1], -1000000, 1000000)) || bad("bonus FANS (-1000000..1000000)");
  if (w == "sound") return (a.size() == 2 && Number(a[1], 0, 65535)) || bad("sound PATCH (0..65535)");
  if (w == "crowd") return (a.size() == 2 && Number(a[1], 0, 255)) || bad("crowd N (0..255, 0: by fan support)");
  if (w == "seed") return (a.size() == 2 && Number(a[1], 0, 4294967295L)) || bad("seed S");
  return bad("unknown word");
}

void Apply(const Words& a) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> l(g_lock);
  if (!g_due) g_due = new std::vector<Words>();
  g_due->push_back(a);
}

// The scene object of the mini-game: in the current scene when one has room
// (a screen's), else in a scene of its own.
s32 g_iObject = -1;

FE3DObject* Object() {
  FE3DScene* s = FE3DScene::Current();
  FE3DObject* o = s && g_iObject >= 0 ? s->GetObject(u32(g_iObject)) : nullptr;
  return o && o->GetFE3DType() == FE3D_AUTOGRAPH ? o : nullptr;
}

void Destroy() {
  if (!g_bScene) return;
  // No message destroys one object: the scene that holds it goes.
  if (Object()) FE3DScene::Destroy();
  g_iObject = -1;
  g_bScene = 0;
}

void Run(const Words& a) {
  const std::string& w = a[0];
  if (w == "start") {
    if (g_bScene && Object()) return;
    FE3DScene* scene = FE3DScene::Current();
    if (!scene || scene->GetObjectCount() >= scene->GetCapacity()) scene = FE3DScene::Create(1);
    g_iObject = s32(scene->GetObjectCount());
    if (!scene->CreateObject(FE3D_AUTOGRAPH, 0, 0)) return;
    g_bScene = 1;
    GSLog("autograph: scene object created (%u fans placed)", unsigned(_AutographGarage_uMaxCrowdSize));
  } else if (w == "stop") {
    Destroy();
  } else if (w == "settings") {
    u16 count = 0;
    f32 interval = 0.0f;
    s32 lifetime = 0, fixed = 0;
    const u32 e = AutographGetSettings(&count, &interval, &lifetime, &fixed);
    GSLog("autograph: settings %u autographs, %.0f ms apart, %d frames each, %d (result %u)", unsigned(count),
          double(interval), int(lifetime), int(fixed), unsigned(e));
  } else if (w == "level") {
    AutographStopLevel();
    AutographStartLevel(s32(N(a[1])));
  } else if (w == "score") {
    AutographSetScore(s32(N(a[1])), s32(N(a[2])), s32(N(a[3])), s32(N(a[4])));
  } else if (w == "bonus") {
    s32 hits = 0, attempts = 0, multiplier = 0;
    AutographGetScore(_Autograph_iCurrentLevel, &hits, &attempts, &multiplier);
    // Held within 32 bits, as the interface's bonus is.
    const s64 bonus = std::clamp<s64>(s64(multiplier) * N(a[1]), INT32_MIN, INT32_MAX);
    CareerPlayerRatingsUpdateAfterMinigame(s32(bonus));
  } else if (w == "sound") {
    AutographPlaySound(u16(N(a[1])));
  } else if (w == "offer") {
    GSLog("autograph: offered %u", unsigned(AutographChooseToOfferGame()));
  } else if (w == "crowd") {
    _AutographGarage_uDbgCrowdSize = u32(N(a[1]));
  } else if (w == "seed") {
    PresRandSeed(u32(std::strtoul(a[1].c_str(), nullptr, 0)));
  }
}

void Draw(FE3DObject* o) {
  if (!AutographIsIntroDone()) return;
  MatPush();
  AutographHostLoadView(640.0f / 448.0f);
  o->Render();
  MatPop();
}
}  // namespace

void AutographHostRegisterScript() { PlatScriptRegisterDevice("autograph", PlatScriptDevice{Check, Apply}); }

bool AutographHostRun(const Words& a, std::string* error) {
  std::string e;
  if (!Check(a, error ? error : &e)) return false;
  Run(a);
  return true;
}

u8 AutographHostHasScene() { return g_bScene && Object() ? 1 : 0; }

// The scene camera's position (feet) and angles (degrees: pitch about X,
// heading about Y, roll about Z); a heading of 0 looks along +Z, so the
// backdrop's 270 looks down -X at the garage. A 45-degree lens.
void AutographHostLoadView(f32 aspect) {
  // The scene's camera, which the game writes; without a scene the game's own.
  struct {
    f32 afPos[3], afOrient[3];
  } c{};
  if (!FE3DSceneGetCamera(c.afPos, c.afOrient))
    for (u32 i = 0; i < 3; ++i) c.afPos[i] = _Autograph_CamPos[i], c.afOrient[i] = _Autograph_CamOrient[i];
  f32 proj[4][4];
  const f32 n = 0.5f, t = n * 0.41421356f, r = t * aspect;
  MTXFrustum(proj, t, -t, -r, r, n, 2000.0f);
  GXSetProjection(proj, GX_PERSPECTIVE);
  auto angle = [](f32 deg) { return AngleT(deg * kAGDegreesToAngle); };
  const Vec3_t back = {-c.afPos[0], -c.afPos[1], -c.afPos[2]};
  MatMakeUnit();
  MatRotY(0x800000);  // the view looks down its -Z
  MatRotZ(-angle(c.afOrient[2]));
  MatRotX(-angle(c.afOrient[0]));
  MatRotY(-angle(c.afOrient[1]));
  MatTranslate(&back);
}

void AutographHostFrame() {
  std::vector<Words> due;
  {
    plat::HostAllocScope host;
    std::lock_guard<std::mutex> l(g_lock);
    if (g_due) due.swap(*g_due);
  }
  for (const Words& a : due) Run(a);
  {
    plat::HostAllocScope host;
    due.clear();
    due.shrink_to_fit();
  }
  if (!g_bScene) return;
  FE3DObject* o = Object();
  if (!o) {
    // The scene went (a script destroyed it): so did the game.
    g_bScene = 0;
    g_iObject = -1;
    return;
  }
  o->Update();
  if (PlatGXDrawsPictures() && o->GetIsVisible()) Draw(o);
}

void AutographHostDestroyScene() {
  Destroy();
  FE3DScene::Destroy();
}

void AutographHostShutdown() {
  Destroy();
  FE3DScene::Destroy();
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> l(g_lock);
  delete g_due;
  g_due = nullptr;
}
