// The prologue's start lights are the track's own start lamps: red from the
// pre-green start, green at "GO!".
#include "game/modes/racemodes.h"
#include "game/render/tracklights.h"

void PrologueStartLights(u8 green) {
  if (green)
    TrackLightsStoplightsTurnGreen();
  else
    TrackLightsStoplightsTurnRed();
}
