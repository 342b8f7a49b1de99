// What the cameras ask of the screen transition and the car renderer: plain
// answers, read every frame by every shaky camera and TV candidate, so not
// journaled.
#include "game/camera/camneeds.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

u8 CamScreenTransitionRunning() { return TransitionGetState() != 0 ? 1 : 0; }
// Nobody sets the renderer's flag: every car may be shown.
u8 CarObjTVShowable(const Car_t*) { return 1; }
