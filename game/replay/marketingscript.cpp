// The script word "capture": presses the capture screen's buttons (its
// handler's messages); free-camera moves go to the camera as the pad's would.
//
//   capture mode 0|1            fixed or free-floating camera
//   capture orbit               the orbit (Marketing_MatrixCam)
//   capture car -1|0|1          previous, same or next car
//   capture lock                lock the free camera to the car or not
//   capture restart | visibility | clear | ff | rewind | swap | snapshot | setcampos
//   capture trackcam prev|next
//   capture source -1|0|1       the swap source
//   capture campos 0|1          the position read-out
//   capture finetune 0|1
//   capture cam WORD [VALUE [FRAMES]]   a free-camera command, held for FRAMES
//                               frames (1): forward back down up left right
//                               pitchdown pitchup turnleft turnright rollleft
//                               rollright zoomin zoomout waypoint play orbit
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "game/camera/camfloat.h"
#include "game/camera/camgame.h"
#include "game/flow/gsflow.h"
#include "game/replay/marketing.h"
#include "platform/script.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {
enum OpE : u8 {
  OP_MODE, OP_ORBIT, OP_CAR, OP_LOCK, OP_RESTART, OP_VISIBILITY, OP_CLEAR, OP_FF, OP_REWIND, OP_SWAP,
  OP_SNAPSHOT, OP_SETCAMPOS, OP_TRACKCAM, OP_SOURCE, OP_CAMPOS, OP_FINETUNE, OP_CAM, OP_COUNT
};
constexpr const char* kOps[OP_COUNT] = {"mode",  "orbit",    "car",       "lock",     "restart", "visibility",
                                        "clear", "ff",       "rewind",    "swap",     "snapshot", "setcampos",
                                        "trackcam", "source", "campos",   "finetune", "cam"};
constexpr const char* kCamWords[17] = {"forward",  "back",    "down",      "up",       "left",     "right",
                                       "pitchdown", "pitchup", "turnleft", "turnright", "rollleft", "rollright",
                                       "zoomin",   "zoomout", "waypoint",  "play",     "orbit"};

struct PendingT {
  OpE op;
  s32 value;  // an integer value, or the camera message
  f32 amount;
  u32 frames;
  u8 logged;
};
// Script lines arrive at interrupt level; the main thread acts on them.
constexpr u32 kMaxPending = 256;
std::mutex g_lock;
PendingT g_pending[kMaxPending];
u32 g_count = 0;
u32 g_dropped = 0;

s32 FindOp(const std::string& w) {
  for (u32 i = 0; i < OP_COUNT; ++i)
    if (w == kOps[i]) return s32(i);
  return -1;
}
s32 FindCamWord(const std::string& w) {
  for (s32 i = 0; i < 17; ++i)
    if (w == kCamWords[i]) return CAMFLOAT_MSG_FORWARD + i;
  return -1;
}
bool Integer(const std::string& s, s32 lo, s32 hi, s32* out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < lo || v > hi) return false;
  *out = s32(v);
  return true;
}
bool Number(const std::string& s, f32* out) {
  char* end = nullptr;
  const f32 v = std::strtof(s.c_str(), &end);
  if (s.empty() || *end || !(v == v) || v > 1e6f || v < -1e6f) return false;
  *out = v;
  return true;
}

// Parses a line; false with the reason.
bool Parse(const std::vector<std::string>& a, PendingT* p, std::string* error) {
  *p = PendingT{OP_COUNT, 0, 0.0f, 1, 0};
  const s32 op = a.empty() ? -1 : FindOp(a[0]);
  if (op < 0) {
    *error = "capture needs an operation: mode orbit car lock restart visibility clear ff rewind swap snapshot "
             "setcampos trackcam source campos finetune cam";
    return false;
  }
  p->op = OpE(op);
  switch (p->op) {
    case OP_MODE:
    case OP_CAMPOS:
    case OP_FINETUNE:
      if (a.size() == 2 && Integer(a[1], 0, 1, &p->value)) return true;
      *error = std::string("capture ") + a[0] + " needs 0 or 1";
      return false;
    case OP_CAR:
    case OP_SOURCE:
      if (a.size() == 2 && Integer(a[1], -1, 1, &p->value)) return true;
      *error = std::string("capture ") + a[0] + " needs -1, 0 or 1";
      return false;
    case OP_TRACKCAM:
      if (a.size() == 2 && (a[1] == "prev" || a[1] == "next")) {
        p->value = a[1] == "prev" ? 1 : 0;
        return true;
      }
      *error = "capture trackcam needs prev or next";
      return false;
    case OP_CAM: {
      const s32 msg = a.size() >= 2 ? FindCamWord(a[1]) : -1;
      s32 frames = 1;
      if (msg < 0 || a.size() > 4 || (a.size() >= 3 && !Number(a[2], &p->amount)) ||
          (a.size() == 4 && !Integer(a[3], 1, 100000, &frames))) {
        *error = "capture cam needs a command word, then a value and a frame count if wanted";
        return false;
      }
      if (a.size() < 3) p->amount = 1.0f;
      p->value = msg;
      p->frames = u32(frames);
      return true;
    }
    default:
      if (a.size() == 1) return true;
      *error = std::string("capture ") + a[0] + " takes no value";
      return false;
  }
}

bool Check(const std::vector<std::string>& args, std::string* error) {
  PendingT p;
  return Parse(args, &p, error);
}

void Apply(const std::vector<std::string>& args) {
  PendingT p;
  std::string error;
  if (!Parse(args, &p, &error)) return;
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_count < kMaxPending)
    g_pending[g_count++] = p;
  else
    ++g_dropped;
}

// A button of the capture screen: its message with the value where it takes one.
void Press(u16 message, s32 value = 0, bool isBool = false) {
  FenraMessage in, out;
  if (isBool)
    in.AddBool(u8(value));
  else
    in.AddInt(value);
  MsgMarketing(message, in, &out);
  out.Clear();
}

void Run(PendingT& p) {
  switch (p.op) {
    case OP_MODE: Press(p.value ? 14 : 15); break;
    case OP_ORBIT: Press(5); break;
    case OP_CAR: Press(6, p.value); break;
    case OP_LOCK: Press(7); break;
    case OP_RESTART: Press(8); break;
    case OP_VISIBILITY: Press(10); break;
    case OP_CLEAR: Press(11); break;
    case OP_FF: Press(12); break;
    case OP_REWIND: Press(13); break;
    case OP_SWAP: Press(18); break;
    case OP_SNAPSHOT: Press(9); break;
    case OP_SETCAMPOS: Press(20); break;
    case OP_TRACKCAM: Press(p.value ? 17 : 16); break;
    case OP_SOURCE: Press(21, p.value); break;
    case OP_CAMPOS: Press(19, p.value, true); break;
    case OP_FINETUNE: Press(22, p.value, true); break;
    case OP_CAM: {
      f32 v = p.amount;
      CamMainMsg(CamGameGetCamera(VptManagerGetVptFromPlayerId(0)), p.value, &v);
      break;
    }
    default: break;
  }
}
}  // namespace

void MarketingRegisterScript() { PlatScriptRegisterDevice("capture", PlatScriptDevice{Check, Apply}); }

void MarketingScriptReset() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_count = 0;
  g_dropped = 0;
}

void MarketingScriptProcess() {
  PendingT work[kMaxPending];
  u32 n = 0;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    n = g_count;
    for (u32 i = 0; i < n; ++i) work[i] = g_pending[i];
    g_count = 0;
    if (g_dropped) {
      GSLog("capture: %u operations dropped (more than %u in a frame)", g_dropped, kMaxPending);
      g_dropped = 0;
    }
  }
  PendingT keep[kMaxPending];
  u32 kept = 0;
  for (u32 i = 0; i < n; ++i) {
    PendingT& p = work[i];
    if (p.logged) {
      // a held command: said once
    } else if (p.op == OP_CAM)
      GSLog("capture: cam %s %.3f", kCamWords[p.value - CAMFLOAT_MSG_FORWARD], double(p.amount));
    else
      GSLog("capture: %s %d", kOps[p.op], int(p.value));
    p.logged = 1;
    Run(p);
    // A held command goes on in the next frames.
    if (p.op == OP_CAM && --p.frames > 0) keep[kept++] = p;
  }
  if (!kept) return;
  std::lock_guard<std::mutex> hold(g_lock);
  for (u32 i = 0; i < kept && g_count < kMaxPending; ++i) g_pending[g_count++] = keep[i];
}
