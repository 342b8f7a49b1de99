// Feeds track-map data to the map: a placement entry (16 bytes, checked,
// converted and made into the map matrix) and the marker and map images
// (texture libraries), then draws a map with a small field on it.
// Input: placement (16), marker image length (u32 little-endian), marker
// image, map image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "fuzz_render_setup.h"
#include "fuzz_setup.h"
#include "game/flow/gamemanager.h"
#include "game/render/carobj.h"
#include "game/render/trackmap.h"
#include "game/world/car.h"
#include "game/world/physobj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    FuzzMemUp(0x800000);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    DSInit();
    FuzzRenderUp();
    TMShaderStockInit();
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size < 20 || size > (1u << 20)) return 0;
  TrackmapData_t d;
  std::memcpy(&d, data, sizeof d);
  LLTrackMapConvertFile(&d);
  u32 markerSize = 0;
  for (u32 b = 0; b < 4; ++b) markerSize |= u32(data[16 + b]) << (8 * b);
  const size_t rest = size - 20;
  if (markerSize > rest) markerSize = u32(rest);
  const u32 mapSize = u32(rest - markerSize);
  u8* marker = markerSize ? static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, markerSize, MEM_FLAG_ALIGN32, 0)) : nullptr;
  u8* map = mapSize ? static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, mapSize, MEM_FLAG_ALIGN32, 0)) : nullptr;
  if (marker) std::memcpy(marker, data + 20, markerSize);
  if (map) std::memcpy(map, data + 20 + markerSize, mapSize);
  if (TrackMapDataUsable(d)) TrackMapBuildMatrix(d, TrackMap_afMapHalfSizes[0], &TrackMap_Matrix);
  LLTrackMapBindImages(marker, marker ? markerSize : 0, map, map ? mapSize : 0);
  // Two cars: the player's and one other, where the placement puts them.
  static Car_t field[2];
  static CarInfo_t info[2];
  static PhysObj_t body[2];
  for (s32 i = 0; i < 2; ++i) {
    field[i] = {};
    field[i].iCarIndex = i;
    field[i].cPlayerIndex = s8(i == 0 ? 0 : -1);
    field[i].pInfo = &info[i];
    field[i].pPhysObj = &body[i];
    field[i].render.uFlags = CAROBJ_VISIBLE;
    body[i].vPosition = {f32(i) * 100.0f, 50.0f, 0.0f, 0.0f};
  }
  cars = field;
  gPlayerCars[0] = &field[0];
  _gmData.numPlayers = _gmData.numPlayersLocal = 1;
  for (s32 slot = 0; slot < 4; ++slot) TrackMapDisplayMap(1, slot);
  LLTrackMapDrawTrack(0);
  LLTrackMapDrawCars(0);
  LLTrackMapShutdown();
  gPlayerCars[0] = nullptr;
  cars = nullptr;
  if (map) MemFree(map);
  if (marker) MemFree(marker);
  return 0;
}
