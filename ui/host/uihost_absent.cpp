// UI host layer, screens and front-end 3D is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "ui/host/gaugesmirror_standin.h"
#include "ui/host/vui.h"
#include "ui/host/uiservices.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MsgBlackFlagResetInfo", ABSENT_FREE, "Msg"},
    {"GaugesMgr_SetEnable", ABSENT_FREE, "Gauges"},
    {"BakingFactoryC::Init", ABSENT_INIT, "Baking"},
    {"BakingFactoryC::Shutdown", ABSENT_SHUTDOWN, "Baking"},
    {"CustomCarMemBakeUINumber", ABSENT_FREE, "CustomCar"},
    {"UISCarObjInitModel", ABSENT_INIT, "UISCarObj"},
    {"UISCarObjShutdownModel", ABSENT_SHUTDOWN, "UISCarObj"},
    {"UISCarObjInitTexture", ABSENT_FREE, "UISCarObj"},
    {"UISCarObjShutdownTexture", ABSENT_FREE, "UISCarObj"},
    {"BakeableCarC::InitCars", ABSENT_INIT, "Bakeable"},
    {"BakeableCarC::ShutdownCars", ABSENT_SHUTDOWN, "Bakeable"},
    {"CustomCarMemGetCustomTextureSlot", ABSENT_FREE, "CustomCar"},
    {"CustomCarMemFEUnLoadAllTexs", ABSENT_FREE, "CustomCar"},
    {"FECarSkinMgrC::Create", ABSENT_INIT, "CarSkin"},
    {"FECarSkinMgrC::Destroy", ABSENT_SHUTDOWN, "CarSkin"},
    {"BakeableCarC::SetSeriesAll", ABSENT_FREE, "BakeableSeries"},
    {"GaugesMgr_SwitchPosition", ABSENT_FREE, "Gauges"},
    {"BakeableCarC::GetSkinIDFromCarID", ABSENT_FREE, "Bakeable"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);
}  // namespace

void MsgBlackFlagResetInfo() { g_absent.Call("MsgBlackFlagResetInfo"); }
void GaugesMgr_SetEnable(u8 on) {
  g_absent.CallArg("GaugesMgr_SetEnable", on ? "1" : "0");
  GaugesMirrorStandInSetEnable(on);
}
void BakingFactoryC::Init() { g_absent.Call("BakingFactoryC::Init"); }
void BakingFactoryC::Shutdown() { g_absent.Call("BakingFactoryC::Shutdown"); }
void CustomCarMemBakeUINumber(u16, u8, u8, TMTexture_t*, void*) { g_absent.Call("CustomCarMemBakeUINumber"); }
void UISCarObjInitModel() { g_absent.Call("UISCarObjInitModel"); }
void UISCarObjShutdownModel() { g_absent.Call("UISCarObjShutdownModel"); }
void UISCarObjInitTexture(TMTexture_t*, s32) { g_absent.Call("UISCarObjInitTexture"); }
void UISCarObjShutdownTexture(s32) { g_absent.Call("UISCarObjShutdownTexture"); }
void BakeableCarC::InitCars(s32, u8) { g_absent.Call("BakeableCarC::InitCars"); }
void BakeableCarC::ShutdownCars() { g_absent.Call("BakeableCarC::ShutdownCars"); }
TMTexture_t* CustomCarMemGetCustomTextureSlot(s32) {
  g_absent.Call("CustomCarMemGetCustomTextureSlot");
  return nullptr;
}
void CustomCarMemFEUnLoadAllTexs(s32) { g_absent.Call("CustomCarMemFEUnLoadAllTexs"); }
void FECarSkinMgrC::Create() { g_absent.Call("FECarSkinMgrC::Create"); }
void FECarSkinMgrC::Destroy() { g_absent.Call("FECarSkinMgrC::Destroy"); }
void BakeableCarC::SetSeriesAll(s32) { g_absent.Call("BakeableCarC::SetSeriesAll"); }
void GaugesMgr_SwitchPosition(s32, s32, s32) { g_absent.Call("GaugesMgr_SwitchPosition"); }
s32 BakeableCarC::GetSkinIDFromCarID(s32) { return s32(g_absent.Call("BakeableCarC::GetSkinIDFromCarID")); }
