// The screen message dispatcher: a script message id's upper half picks the
// screen handler, the lower half is the handler's message number.
#pragma once
#include <initializer_list>

#include "platform/types.h"

struct FenraMessage;

// The handler's answer (nonzero: handled); 0 for an id no screen has, so the
// message goes on to the service layer.
u32 GMHandler(u32 handler, u16 message, const FenraMessage& in, FenraMessage* out);

// Sends one message with int arguments as a screen would; the answers go to
// `out`, or are dropped when it is null.
void GMSend(u32 handler, u16 message, std::initializer_list<s32> args = {}, FenraMessage* out = nullptr);
