// What the stand-in UI listener has seen, for tests and the host run; goes
// away with the stand-in when the UI host layer is built.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

struct UIListenerPopupT {
  int id;  // -1 for a popup queued with its own texts
  std::string title;
  std::string text;
  std::string buttons;
  u8 needsReply;
};

// Every popup queued since the last reset, oldest first.
std::vector<UIListenerPopupT> UIListenerStandInPopups();
// How many times the shown popup was asked to close.
int UIListenerStandInStops();
// Forgets popups, answers and stops.
void UIListenerStandInReset();
// Where every popup (its text and buttons, and whether it waits for an
// answer) and every answer taken is told, one line each; null for nowhere.
using UIListenerStandInLogFunc = void (*)(const char* line);
void UIListenerStandInSetLog(UIListenerStandInLogFunc func);
// Registers the script word "popup <button>", which answers the next popup
// that waits for a reply.
void UIListenerStandInRegisterScript();
