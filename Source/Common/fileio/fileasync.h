// Disc file layer: asynchronous reads and the disc-error screen.
#pragma once
#include "platform/types.h"

// The disc-error screen's text colour: four floats r, g, b, a.
void FileAsyncSetErrorColor(const f32* pFontColor);
// The game title shown on the disc-error screen; the text is not copied.
void FileAsyncSetErrorGameName(const char* pGameName);

// Registers the disc-error screen's font (null file: the built-in font).
void FileInitErrorMessages(const char* FileName, s32 FontNum);
