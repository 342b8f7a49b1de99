// Career merchandise: the items a player's team sells at every race he
// attends, priced by the owner (or at the optimum under a contract), and
// the pictures painted in the driver's colours.
#pragma once
#include "ui/customcar/customcartex.h"
#include "platform/types.h"

// Item kinds.
enum MerchandiseE : s32 {
  MERCH_SHIRTS = 0,
  MERCH_KEYCHAINS = 1,
  MERCH_HATS = 2,
  MERCH_FLAGS = 3,
  MERCH_DIECASTS = 4,
  MERCH_BOBBLEHEADS = 5,
  MERCH_NUM_KINDS = 6,
};

// An empty singleton over the merchandise tables.
// A colour whose three components are all below 50 lifted by (50 - its
// largest component) on each, so a dark driver colour still shows.
CustomCarColorT MerchandiseLiftDarkColor(CustomCarColorT c);
// A merchandise picture's palette (big-endian 16-bit entries) in two driver
// colours: entries 16-63 fade from the first to black, 64-111 from the second.
void MerchandiseRecolorPalette(u8* paletteBE, CustomCarColorT first, CustomCarColorT second);

class MerchandiseManagerC {
 public:
  static void Create() {}
  static void Destroy() {}
  static s32 GetNumOfItems(s32 series);
  static s32 GetMinPrice(s32 item, s32 series);
  static s32 GetMaxPrice(s32 item, s32 series);
  static s32 GetPriceIncrement(s32 item, s32 series);
  static s32 GetPriceAdjustment(s32 item, s32 series);
  static s32 GetCurrentPrice(s32 item, s32 series);
  static void SetCurrentPrice(s32 item, s32 series, s32 price);
  static s32 GetPrevSalesQuantity(s32 item, s32 series);
  static s32 GetPrevSalesAmount(s32 item, s32 series);
  // The price that sells best with the player's fans, within the item's range.
  static s32 CalculateOptimumPrice(s32 item, s32 series);
  // A phrase on the current price against the optimum, or "None"; written
  // into out (room bytes, terminated).
  static void GetAdvice(char* out, u32 room, s32 item, s32 series);
  // The sales of the race being run, banked as merchandise income.
  static void Process();
  // Every item's last sales to 0.
  static void WipePreviousSales();
  // Repaints a merchandise picture's palette (item of the merchandise image
  // library) in the player driver's colours.
  static void ReloadPaletteWithDriverColors(u16 item, void* palette);
};
