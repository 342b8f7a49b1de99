// The front-end driver figure's renderer (the figure module's). Only what
// the scene needs is declared here.
#pragma once
#include "ui/fe3d/fe3dscene.h"
