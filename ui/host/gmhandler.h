// The screen message dispatcher: a script message id's upper half picks the
// screen handler, the lower half is the handler's message number.
#pragma once
#include "platform/types.h"

struct FenraMessage;

// The handler's answer (nonzero: handled); 0 for an id no screen has, so the
// message goes on to the service layer.
u32 GMHandler(u32 handler, u16 message, const FenraMessage& in, FenraMessage* out);
