// Model renderer: models, materials and the texture-library registry.
#pragma once
#include "platform/types.h"

// Starts the model renderer.
void TMRenderInit();
// Stops the model renderer.
void TMRenderShutdown();
// Creates the model chunk-type table.
void TMModelInit(u32 MaxChunkTypes);
// Frees the model chunk-type table.
void TMModelShutdown();
// Registers one more model-file chunk type.
void TMModelResAddChunkType(u32 ChunkID, void* pRelocateFunc, u32 Version);
// Creates the material node pool.
void TMMaterialListInit(u32 nMaterialNodes);
// Frees the material node pool.
void TMMaterialListShutdown();
// Creates the texture-state pools from nine node counts.
void TMMaterialInit(const u32* pTexStateNodes);
// Frees the texture-state pools.
void TMMaterialShutdown();
// Creates the texture-library registry.
void TMTexLibRegistryInit(u32 MaxTexLibs);
// Empties the texture-library registry.
void TMTexLibRegistryReset();
// Frees the texture-library registry.
void TMTexLibRegistryShutdown();
