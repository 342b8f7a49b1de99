// Binding a texture and its palette to a texture map of the renderer.
#pragma once
#include "platform/types.h"
struct TMTexture_t;
struct TMClut_t;

// Loads the texture into map iTexState with its palette (palette slot
// iTexState; a split 32-bit palette also uses slot and map iTexState + 8 and
// + 4). A null texture leaves the map empty.
void TMRenderBindTexture(s32 iTexState, TMTexture_t* pTexture, TMClut_t* pClut);
