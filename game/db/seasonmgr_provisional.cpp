// PROVISIONAL stand-in with the final interface; the season manager's owner
// replaces it. Weak so the real definition wins at link time.
#include "game/db/cardgroup_deps.h"

__attribute__((weak)) u8 SeasonMgrIsActive() { return 0; }
