// Engine cameras: camera objects of several kinds.
#pragma once
#include "platform/types.h"

// Starts the camera module.
void CamInit(u32 NumCameras, u32 NumCamTypes, const void* pCameraList, u32 ObjectTypeIndex);
// Stops the camera module.
void CamShutdown();
