// Career merchandise: the items a player's team sells, shown as pictures
// painted in the driver's colours.
#pragma once
#include "platform/types.h"

class MerchandiseManagerC {
 public:
  // Repaints a merchandise picture's palette (item of the merchandise image
  // library) in the player driver's colours.
  static void ReloadPaletteWithDriverColors(u16 item, void* palette);
};
