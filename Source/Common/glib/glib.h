// Graphics frame driver: the graphics base that every frame is drawn through.
#pragma once
#include "platform/types.h"

// 1 while the graphics library module is started.
u32 GlibIsActive();
// Waits until the graphics processor has finished every command issued so far.
void GlibSyncFrame();
