// Respect indicators, draft sharing and in-race style points.
#pragma once
#include "platform/types.h"

// Clears the move-aside and blocking car pointers.
void RespectPortraitInit();
// Does nothing.
void RespectPortraitShutdown();
// Allocates the per-viewport respect data.
void RespectIndInit();
// Frees the per-viewport respect data.
void RespectIndShutdown();
// Sets up the slipstream-sharing records.
void ShareDraftInit();
// Frees the slipstream-sharing records.
void ShareDraftShutdown();
class StylePointsIGMgrC {
 public:
  // Creates the in-race style-points manager.
  static void Create();
  // Destroys the in-race style-points manager.
  static void Destroy();
  // The manager, or null while it does not exist.
  static StylePointsIGMgrC* Instance();
  // One tick of in-race style points.
  void ProcessPerTick();
  // The wrong-way warning came on (1) or went off (0); the race ended.
  void ProcessWrongWay(u8 on);
  void ProcessEndRace();
  // Clears the in-race style points for a new race, and the HUD.
  void Reset();
};
// One tick of slipstream sharing.
void ShareDraftUpdate();
// Per-frame update of the respect portraits.
void RespectPortraitProcess();
struct Car_t;
// The car a local player's draft display follows; null when none.
Car_t* ShareDraftGetActiveCar(s32 player);
// A player's draft-sharing button (1 share draft, 2 intimidate).
void ShareDraftBtnPressed(s32 player, s32 kind);

// The player's share-draft mode (0 none, 1 share draft, 2 intimidate); 0
// when not initialised.
s32 ShareDraftMode(s8 player);
// Ends the player's draft-sharing partnership, if one runs.
void ShareDraftEnd(s8 player);
