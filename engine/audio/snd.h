// Audio library facade: output state and the event-script streams.
#pragma once
#include "platform/types.h"

// Whether sound output is enabled.
u8 SndEnabled();
// Allocates and starts the event-script streams.
void SndAemsCreateStreams(u32 bufferBytes, u32 numStreams);
// Stops the event-script streams and frees their buffer.
void SndAemsDestroyStreams();
