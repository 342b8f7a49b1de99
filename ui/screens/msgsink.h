// The answer record of a handler called without one (a script that sends
// and ignores the answer): a cleared record the answers go to instead.
#pragma once
#include "ui/host/fenramessage.h"

inline FenraMessage* MsgSink(FenraMessage* out) {
  static FenraMessage s_discard;
  if (out) return out;
  s_discard.Clear();
  return &s_discard;
}
