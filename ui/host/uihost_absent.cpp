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
    {"BakingFactoryC::GetStatus", ABSENT_FREE, "Baking"},
    {"BakeableCarC::GetByCarID", ABSENT_FREE, "Bakeable"},
    {"BakeableCarC::SetIGDecal", ABSENT_FREE, "Bakeable"},
    {"BakeableCarC::QueueItem", ABSENT_FREE, "Bakeable"},
    {"BakeableCarC::GetIGDecal", ABSENT_FREE, "Bakeable"},
    {"BakeableCarC::GetSkinID", ABSENT_FREE, "Bakeable"},
    {"BakeableBannerC::InitBanners", ABSENT_INIT, "BakeableBanner"},
    {"BakeableBannerC::ShutdownBanners", ABSENT_SHUTDOWN, "BakeableBanner"},
    {"BakeableBannerC::GetByCarID", ABSENT_FREE, "BakeableBanner"},
    {"BakeableBannerC::SetIGDecal", ABSENT_FREE, "BakeableBanner"},
    {"BakeableBannerC::QueueItem", ABSENT_FREE, "BakeableBanner"},
    {"BakeableBannerC::GetIGDecal", ABSENT_FREE, "BakeableBanner"},
    {"CustomCarMemIGBakeInOven", ABSENT_FREE, "CustomCar"},
    {"CustomCarMemIGBakeBannerInOven", ABSENT_FREE, "CustomCar"},
    {"LLCustomCarTexPatchTex", ABSENT_FREE, "CustomCar"},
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
// Nothing is baked: no bakeable car or banner is found, the factory never
// reports done and the ovens give nothing.
s32 BakingFactoryC::GetStatus() { return s32(g_absent.Call("BakingFactoryC::GetStatus")); }
BakeableCarC* BakeableCarC::GetByCarID(s32) {
  g_absent.Call("BakeableCarC::GetByCarID");
  return nullptr;
}
void BakeableCarC::SetIGDecal(TexMatTypeHdr_t*) { g_absent.Call("BakeableCarC::SetIGDecal"); }
void BakeableCarC::QueueItem() { g_absent.Call("BakeableCarC::QueueItem"); }
TMTexture_t* BakeableCarC::GetIGDecal() {
  g_absent.Call("BakeableCarC::GetIGDecal");
  return nullptr;
}
s32 BakeableCarC::GetSkinID() { return s32(g_absent.Call("BakeableCarC::GetSkinID")); }
void BakeableBannerC::InitBanners() { g_absent.Call("BakeableBannerC::InitBanners"); }
void BakeableBannerC::ShutdownBanners() { g_absent.Call("BakeableBannerC::ShutdownBanners"); }
BakeableBannerC* BakeableBannerC::GetByCarID(s32) {
  g_absent.Call("BakeableBannerC::GetByCarID");
  return nullptr;
}
void BakeableBannerC::SetIGDecal(TexMatTypeHdr_t*) { g_absent.Call("BakeableBannerC::SetIGDecal"); }
void BakeableBannerC::QueueItem() { g_absent.Call("BakeableBannerC::QueueItem"); }
TMTexture_t* BakeableBannerC::GetIGDecal() {
  g_absent.Call("BakeableBannerC::GetIGDecal");
  return nullptr;
}
TexMatTypeHdr_t* CustomCarMemIGBakeInOven(s32, s32) {
  g_absent.Call("CustomCarMemIGBakeInOven");
  return nullptr;
}
TexMatTypeHdr_t* CustomCarMemIGBakeBannerInOven(s32, TexMatTypeHdr_t*) {
  g_absent.Call("CustomCarMemIGBakeBannerInOven");
  return nullptr;
}
void LLCustomCarTexPatchTex(TexMatTypeHdr_t*, TexMatTypeHdr_t*) { g_absent.Call("LLCustomCarTexPatchTex"); }
