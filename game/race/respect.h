// Respect indicators, draft sharing and in-race style points.
#pragma once
#include "platform/types.h"

struct Car_t;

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
  // Style points of the race events: a contact (COLCollisionType), a place
  // change (places from 0), a pass and a change of respect for the car.
  void ProcessCollision(Car_t* car, s32 type, f32 magnitude);
  void ProcessPositionChange(Car_t* car, s32 newPlace, s32 oldPlace);
  void ProcessPassEvent(Car_t* passing, Car_t* passed, f32 time);
  void ProcessRespectChange(u8 before, u8 after, Car_t* car);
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
// A human's car touched a computer car: the portrait of the other driver
// when it was paying the human back.
void RespectPortraitRegisterCollision(Car_t* car, Car_t* other);
