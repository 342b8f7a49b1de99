// "GaugesExt": the native methods the HUD movie polls its fast values
// through. Each takes one player's HUD clip, reads that clip's variables and
// writes texts and properties back into its children.
#include <cstdio>

#include "game/race/gauges.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/ivox.h"
#include "ui/runtime/ivoxext.h"

// Gives the HUD's scripts native methods that bring race values into a player's clip. Registration
// runs Initialize, which binds each method under the name scripts call. A method first resolves
// clip and player through Clip, then formats its value and writes it to the clip or one of its
// children. UpdateDraft answers an integer, the others undefined. All texts pass through one
// shared buffer, so each must be handed over before the next is formatted.
class IvoxExtGauges : public IvoxExtObject {
 public:
  // Room for the seven methods that Initialize binds.
  IvoxExtGauges() : IvoxExtObject(7) {}
  const char* GetName() const override { return "GaugesExt"; }
  void Initialize() override;

  static IvoxValue* UpdateTimeCluster(IvoxValue* self, int argc);
  static IvoxValue* UpdateDigitalGauge(IvoxValue* self, int argc);
  static IvoxValue* UpdateDraft(IvoxValue* self, int argc);
  static IvoxValue* GetFps(IvoxValue* self, int argc);
  static IvoxValue* GetRealTimeInterval(IvoxValue* self, int argc);
  static IvoxValue* GetLapTime(IvoxValue* self, int argc);
  static IvoxValue* GetPitTime(IvoxValue* self, int argc);

  static IvoxNativeFunction* psMethod_UpdateTimeCluster;
  static IvoxNativeFunction* psMethod_UpdateDigitalGauge;
  static IvoxNativeFunction* psMethod_UpdateDraft;
  static IvoxNativeFunction* psMethod_GetFps;
  static IvoxNativeFunction* psMethod_GetRealTimeInterval;
  static IvoxNativeFunction* psMethod_GetLapTime;
  static IvoxNativeFunction* psMethod_GetPitTime;
};

IvoxNativeFunction* IvoxExtGauges::psMethod_UpdateTimeCluster = nullptr;
IvoxNativeFunction* IvoxExtGauges::psMethod_UpdateDigitalGauge = nullptr;
IvoxNativeFunction* IvoxExtGauges::psMethod_UpdateDraft = nullptr;
IvoxNativeFunction* IvoxExtGauges::psMethod_GetFps = nullptr;
IvoxNativeFunction* IvoxExtGauges::psMethod_GetRealTimeInterval = nullptr;
IvoxNativeFunction* IvoxExtGauges::psMethod_GetLapTime = nullptr;
IvoxNativeFunction* IvoxExtGauges::psMethod_GetPitTime = nullptr;

namespace {
// Every method formats its texts here and consumes them before returning.
char _IvoxExtGauges_strBuffer[255];
}  // namespace

void IvoxExtGauges::Initialize() {
  // The string given to SetFunction is what scripts look up, so it must stay as it is even if the
  // routine is renamed.
  psMethod_UpdateTimeCluster = CreateNewIvoxFunction(UpdateTimeCluster);
  SetFunction("UpdateTimeCluster", psMethod_UpdateTimeCluster);
  psMethod_UpdateDigitalGauge = CreateNewIvoxFunction(UpdateDigitalGauge);
  SetFunction("UpdateDigitalGauge", psMethod_UpdateDigitalGauge);
  psMethod_UpdateDraft = CreateNewIvoxFunction(UpdateDraft);
  SetFunction("UpdateDraft", psMethod_UpdateDraft);
  psMethod_GetFps = CreateNewIvoxFunction(GetFps);
  SetFunction("GetFps", psMethod_GetFps);
  psMethod_GetRealTimeInterval = CreateNewIvoxFunction(GetRealTimeInterval);
  SetFunction("GetRealTimeInterval", psMethod_GetRealTimeInterval);
  psMethod_GetLapTime = CreateNewIvoxFunction(GetLapTime);
  SetFunction("GetLapTime", psMethod_GetLapTime);
  psMethod_GetPitTime = CreateNewIvoxFunction(GetPitTime);
  SetFunction("GetPitTime", psMethod_GetPitTime);
}

// ---- clip access -----------------------------------------------------------------------------
namespace {
IvoxValue* Var(IvoxValue* clip, const char* name) {
  const KivStringC n(name);
  return IvoxExtObject::GetVariable(clip, &n);
}
// A null object is skipped quietly. Var gives null for a child the clip lacks, so a HUD layout
// without that child needs no test at the call.
void Set(IvoxValue* object, const char* name, IvoxValue* value) {
  if (!object) return;
  const KivStringC n(name);
  IvoxExtObject::SetVariable(object, &n, value);
}
// A missing variable counts as false.
bool Flag(IvoxValue* clip, const char* name) {
  IvoxValue* v = Var(clip, name);
  return v && IvoxToInteger(v) != 0;
}
// Writes the "text" property of a child, whereas SetClipText sets a variable on the clip itself.
void SetText(IvoxValue* clip, const char* child, const char* text) { Set(Var(clip, child), "text", IvoxString::Create(text)); }
void SetClipText(IvoxValue* clip, const char* name, const char* text) { Set(clip, name, IvoxString::Create(text)); }
void CopyVarText(IvoxValue* clip, const char* from, const char* child) {
  IvoxValue* v = Var(clip, from);
  // Emptied first, so a missing variable clears the child and does not repeat whatever was
  // formatted last.
  _IvoxExtGauges_strBuffer[0] = 0;
  if (v) v->toString(_IvoxExtGauges_strBuffer, sizeof _IvoxExtGauges_strBuffer);
  SetText(clip, child, _IvoxExtGauges_strBuffer);
}

// The clip of argument 0 and its player; false without a clip or with a
// player outside 0..3 (then no car is read).
bool Clip(IvoxValue** clip, s32* player) {
  *clip = IvoxExtObject::GetParam(0);
  if (!*clip) return false;
  IvoxValue* id = Var(*clip, "nPlayerID");
  if (!id) return false;
  *player = IvoxToInteger(id);
  // The outputs may be written even when the answer is false, so callers must go by the result.
  return *player >= 0 && *player < kGaugesMaxPlayers;
}

// Without a car the index is -1, which the lap-time methods turn into a time of 0.
s32 CarIdx(s32 player) {
  const Car_t* car = GaugesMgrPlayerCar(player);
  return car ? CarGetIndex(car) : -1;
}
// The record points at the shared buffer, so the text is found there and not returned.
void FormatTime10(f32 seconds) {
  UISString_t rec{0, 10, _IvoxExtGauges_strBuffer};
  UISUtils_FormatTime(seconds, &rec);
}
}  // namespace

// Does nothing while the cluster is hidden. Otherwise it refreshes the lap time, the previous lap,
// and either the pit time or the best lap.
IvoxValue* IvoxExtGauges::UpdateTimeCluster(IvoxValue*, int) {
  IvoxValue* clip;
  s32 player;
  if (!Clip(&clip, &player) || !Flag(clip, "bTimeClusterVisible")) return GetUndefinedValue();
  const s32 idx = CarIdx(player);
  UISUtils_FormatTimeString(idx >= 0 ? RMOGetLapTime(idx) : 0.0f, _IvoxExtGauges_strBuffer);
  SetText(clip, "LapTime", _IvoxExtGauges_strBuffer);
  const bool pit = Flag(clip, "bPitTimerVisible");
  if (pit) {
    // The player is 0 to 3 after Clip, so the narrowing loses nothing.
    UISUtils_FormatTimeString(PitManagerGetPitTime(s8(player)), _IvoxExtGauges_strBuffer);
    SetText(clip, "PitTime", _IvoxExtGauges_strBuffer);
  }
  CopyVarText(clip, "sPrevLap", "PrevLap");
  // While the pit timer shows, BestLap is not written and keeps its last text.
  if (!pit) CopyVarText(clip, "sBestLap", "BestLap");
  return GetUndefinedValue();
}

IvoxValue* IvoxExtGauges::UpdateDigitalGauge(IvoxValue*, int) {
  IvoxValue* clip;
  s32 player;
  if (!Clip(&clip, &player)) return GetUndefinedValue();
  const Car_t* car = GaugesMgrPlayerCar(player);
  // The conversion cuts towards zero: 7999.9 shows as 7999. The speed below is cut the same way.
  std::snprintf(_IvoxExtGauges_strBuffer, sizeof _IvoxExtGauges_strBuffer, "%d", int(GaugesMgrRpm(car)));
  SetText(clip, "RPMText", _IvoxExtGauges_strBuffer);
  GaugesMgrGearText(car, _IvoxExtGauges_strBuffer, sizeof _IvoxExtGauges_strBuffer);
  SetText(clip, "GearText", _IvoxExtGauges_strBuffer);
  std::snprintf(_IvoxExtGauges_strBuffer, sizeof _IvoxExtGauges_strBuffer, "%d", int(GaugesMgrMph(car)));
  SetText(clip, "SpeedText", _IvoxExtGauges_strBuffer);
  const f32 f = GaugesMgrFuelFraction(car);
  // This poll also drives the player's wear messages, so it does more than refresh the display.
  GaugesMgr_UpdateWearMsg(player);
  IvoxValue* fuel = Var(clip, "FuelGraphic");
  // The variable the clip defines decides the form of the fuel gauge: a width makes it a bar,
  // otherwise an angle makes it a dial. With a fraction of 0.5, a width of 120 becomes 60. With
  // neither variable the graphic is left alone.
  if (IvoxValue* width = Var(clip, "constFuelBarOriginalWidth"))
    Set(fuel, "_width", IvoxFloat::Create(f * width->toFloat()));
  else if (IvoxValue* angle = Var(clip, "constMaxFuelGraphicAngle"))
    Set(fuel, "_rotation", IvoxFloat::Create(f * angle->toFloat()));
  return GetUndefinedValue();
}

IvoxValue* IvoxExtGauges::UpdateDraft(IvoxValue*, int) {
  IvoxValue* clip;
  s32 player;
  // Scripts get a number here too, so the result has one type whether or not a clip was found.
  if (!Clip(&clip, &player)) return IvoxInteger::Create(0);
  const f32 d = GaugesMgrDraftLevel(GaugesMgrPlayerCar(player));
  std::snprintf(_IvoxExtGauges_strBuffer, sizeof _IvoxExtGauges_strBuffer, "%.4f", double(d));
  SetClipText(clip, "sDraftLevel", _IvoxExtGauges_strBuffer);
  // A level of 0.5 gives an alpha of 50 and the answer 4. The answer is cut down, so 0.99 gives 7.
  Set(Var(clip, "FaceGlow"), "_alpha", IvoxFloat::Create(d * 100.0f));
  return IvoxInteger::Create(int(d * 8.0f));
}

IvoxValue* IvoxExtGauges::GetFps(IvoxValue*, int) {
  IvoxValue* clip;
  s32 player;
  // Sets a single space; no frame rate is measured.
  if (Clip(&clip, &player)) SetClipText(clip, "sFps", " ");
  return GetUndefinedValue();
}

IvoxValue* IvoxExtGauges::GetRealTimeInterval(IvoxValue*, int) {
  IvoxValue* clip;
  s32 player;
  if (!Clip(&clip, &player)) return GetUndefinedValue();
  GaugesMgrIntervalText(player, _IvoxExtGauges_strBuffer, sizeof _IvoxExtGauges_strBuffer);
  SetClipText(clip, "sInterval", _IvoxExtGauges_strBuffer);
  return GetUndefinedValue();
}

// Fills a variable of the clip where UpdateTimeCluster writes to a child, and does not look at the
// visibility flags. GetPitTime works the same way.
IvoxValue* IvoxExtGauges::GetLapTime(IvoxValue*, int) {
  IvoxValue* clip;
  s32 player;
  if (!Clip(&clip, &player)) return GetUndefinedValue();
  const s32 idx = CarIdx(player);
  FormatTime10(idx >= 0 ? RMOGetLapTime(idx) : 0.0f);
  SetClipText(clip, "sLapTime", _IvoxExtGauges_strBuffer);
  return GetUndefinedValue();
}

IvoxValue* IvoxExtGauges::GetPitTime(IvoxValue*, int) {
  IvoxValue* clip;
  s32 player;
  if (!Clip(&clip, &player)) return GetUndefinedValue();
  FormatTime10(PitManagerGetPitTime(s8(player)));
  SetClipText(clip, "sPitTime", _IvoxExtGauges_strBuffer);
  return GetUndefinedValue();
}

// The new object starts without a reference and registration takes the first one, so it is not
// deleted here.
void IvoxExtGaugesRegister() { IvoxRegisterExtension(new IvoxExtGauges()); }
