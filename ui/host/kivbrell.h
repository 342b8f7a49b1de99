// The now-playing popup: artist, song and album of a music track as it starts,
// shown while the current screens allow it.
#pragma once
#include "platform/types.h"

// KivBrellInit(enable) and KivBrellShutdown() are declared in ui/host/uiservices.h.
void KivBrellEnable(u8 on);
u8 KivBrellIsEnabled();
u8 KivBrellIsInitialized();
// Calls "_global/ShowBrell" (artist, song, album, as UTF-8) when enabled and the UI runs.
void KivBrellShow(const char* album, const char* song, const char* artist);
// Calls "_global/HideBrell" when enabled and the UI runs.
void KivBrellHide();
// The last call the popup made ("ShowBrell ARTIST|SONG|ALBUM", "HideBrell"; "" after a clear), for tests.
void KivBrellClearCalls();
const char* KivBrellLastCall();
