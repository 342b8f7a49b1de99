// What the cameras ask of the screen transition and the car renderer, read
// every frame by every shaky camera and TV candidate.
#include "game/camera/camneeds.h"
#include "game/render/carobj.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

u8 CamScreenTransitionRunning() { return TransitionGetState() != 0 ? 1 : 0; }
// A car the renderer does not draw (render flag 0x20 off) is no shot.
u8 CarObjTVShowable(const Car_t* car) { return CarObjGetVisibility(car); }
