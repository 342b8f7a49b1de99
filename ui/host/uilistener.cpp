// The UI listener: one system message at a time, queued by the game, shown
// by the UI (pushed through "_global.ListenerShow" or polled by the listener
// handler) and answered by a button.
//
// [SECTION] record  [SECTION] script presses and log  [SECTION] listener
#include "ui/host/uilistener.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "game/db/mcpopups.h"
#include "game/db/memcardgroup.h"
#include "game/flow/gsflow.h"
#include "platform/hostalloc.h"
#include "platform/script.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {

// ---- [SECTION] record ------------------------------------------------------------------------
constexpr u32 kTicksMessage2 = 120;  // memory-card message 2 stays 2 s
constexpr u32 kTicksMessage = 60;    // every other one 1 s

// One record serves two messages at once: the texts, buttons and needsReply belong to the message
// queued last, while reply, shown, shownAt and minDisplayTime belong to the popup on screen.
// pending and closeRequested are only requests, carried out later by UIListenerProcessQueue or
// UIListenerVuiPoll.
struct UIListenerDataT {
  // Show resets it to none, UIListenerAnswer sets it and UIListenerGetUserInput takes it out.
  s32 reply;
  u32 shownAt;
  u32 minDisplayTime;
  u8 shown;
  u8 needsReply;
  // The queued message's own time. Show copies it to minDisplayTime, so queueing a message does
  // not change how long the popup on screen must stay.
  u32 displayTimeSetting;
  char title[15];
  char text[300];
  char buttons[100];
  char needsReplyText[5];
  u8 pending;
  u8 closeRequested;
};
UIListenerDataT* _UIListener_pData = nullptr;

// strncpy leaves a filled buffer without an end mark, so the last byte is always set: a
// 20-character title keeps 14 characters in title[15]. Null is copied as an empty text.
void CopyText(char* out, size_t size, const char* in) {
  std::strncpy(out, in ? in : "", size - 1);
  out[size - 1] = '\0';
}

// ---- [SECTION] script presses and log ---------------------------------------------------------
// Presses arrive from the script on the interrupt dispatcher, which must never
// wait for the game heaps' lock: they and the record live in host memory.
std::mutex g_lock;
// Filled by ApplyPopupLine and emptied in order by TakeScriptPress; a press that comes before any
// popup stays here until one can take it.
std::deque<int> g_presses;
std::vector<UIListenerPopupT> g_popups;
int g_stops = 0;
void (*g_log)(const char* line) = nullptr;
bool g_interactive = false;  // a player at the window answers, not a script
// The memory-card message number of the queued and of the shown popup (-1: own texts).
int g_queuedId = -1;
int g_shownId = -1;

void Log(const std::string& line) {
  if (g_log) g_log(line.c_str());
}

void LogShown(const UIListenerDataT& d) {
  if (!g_log) return;
  // Opened before the first string below, so that the whole line is built in host memory.
  plat::HostAllocScope host;
  std::string line = "popup";
  if (g_shownId >= 0) line.append(" ").append(std::to_string(g_shownId));
  if (d.title[0]) line += std::string(" \"") + d.title + "\"";
  line += ":";
  std::string text = d.text;
  for (char& c : text)
    if (c == '\n') c = ' ';
  line.append(" ").append(text.empty() ? "(no text)" : text);
  Log(line);
  const std::vector<std::string> buttons = UIListenerButtons(d.buttons);
  if (!buttons.empty()) {
    const std::string list = d.buttons;
    line = "popup buttons:";
    // The names from UIListenerButtons have lost their marks, so this walks the raw list beside
    // them. For "|Yes|^No" the bar at 0 is followed by Y and the bar at 4 by "^", which gives "[0]
    // Yes [1] No (default)".
    size_t at = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
      // The default button is marked "^" in the list.
      const size_t mark = list.find('|', at);
      const bool fallback = mark != std::string::npos && mark + 1 < list.size() && list[mark + 1] == '^';
      at = mark == std::string::npos ? list.size() : mark + 1;
      line += " [" + std::to_string(i) + "] " + buttons[i] + (fallback ? " (default)" : "");
    }
    Log(line);
    Log(g_interactive ? "popup waits for an answer: the arrow keys (the d-pad) choose a button, Space (A) presses it"
                      : "popup waits for an answer: a script line \"<retrace> popup N\" presses button N");
  }
}

// A queued message has already overwritten the record's texts and buttons:
// while one waits, the popup on screen is not the one they describe.
size_t ShownButtons() {
  // A result of 0 makes UIListenerAnswer refuse the button and TakeScriptPress leave the press in
  // its queue.
  if (!_UIListener_pData || !_UIListener_pData->shown || _UIListener_pData->pending) return 0;
  plat::HostAllocScope host;
  return UIListenerButtons(_UIListener_pData->buttons).size();
}

// A waiting script press goes to the shown popup once it has buttons and no answer yet.
void TakeScriptPress() {
  // An answer that UIListenerGetUserInput has not yet fetched holds back the next press, so two
  // quick script lines do not overwrite each other.
  if (!_UIListener_pData || !_UIListener_pData->shown || _UIListener_pData->reply != UILISTENER_REPLY_NONE) return;
  const size_t count = ShownButtons();
  if (count == 0) return;
  int button;
  {
    // The lock covers the queue alone; answering and logging come after its release, so the
    // dispatcher never waits for them.
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_presses.empty()) return;
    button = g_presses.front();
    g_presses.pop_front();
  }
  // Buttons were counted above, so a refusal means the number is too high: with two buttons, press
  // 2 is logged and lost, not kept for the next popup.
  if (!UIListenerAnswer(button)) {
    plat::HostAllocScope host;
    Log("popup " + std::to_string(button) + ": the popup shows " + std::to_string(count) +
        " buttons; the press is dropped");
  }
}

// ApplyPopupLine relies on this check: it reads args[0][0] as a digit without testing it.
bool CheckPopupLine(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 1 && args[0].size() == 1 && args[0][0] >= '0' && args[0][0] <= '9') return true;
  *error = "popup needs a button number 0 to 9";
  return false;
}

void ApplyPopupLine(const std::vector<std::string>& args) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  g_presses.push_back(args[0][0] - '0');
}

void Record(const UIListenerPopupT& popup) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  g_popups.push_back(popup);
}

void Show(UIListenerDataT* d) {
  g_shownId = g_queuedId;
  d->shown = 1;
  d->shownAt = SysGetSystemTime();
  d->minDisplayTime = d->displayTimeSetting;
  // Drops an answer nobody fetched, which would otherwise be read as the answer to this popup.
  d->reply = UILISTENER_REPLY_NONE;
  LogShown(*d);
}

// reply is left alone, so an answer given just before the popup closes can still be fetched.
void Close(UIListenerDataT* d) {
  d->closeRequested = 0;
  d->shown = 0;
  d->minDisplayTime = 0;
  d->shownAt = 0;
}

}  // namespace

// ---- [SECTION] listener --------------------------------------------------------------------
std::vector<std::string> UIListenerButtons(const char* list) {
  std::vector<std::string> out;
  const std::string s = list ? list : "";
  size_t at = 0;
  while (at < s.size()) {
    // Steps over the bar that opens an entry. In "|Yes|^No" the first round takes characters 1 to
    // 3 and stops at the bar at 4; the second takes "^No", drops the mark and ends at 8.
    if (s[at] == '|') ++at;
    size_t end = s.find('|', at);
    if (end == std::string::npos) end = s.size();
    std::string b = s.substr(at, end - at);
    if (!b.empty() && b[0] == '^') b.erase(0, 1);
    // Empty entries are kept, because a button is known by its position: "|A||B" gives A, an empty
    // name and B, so B stays button 2.
    out.push_back(b);
    at = end;
  }
  return out;
}

void UIListenerInit() {
  if (!_UIListener_pData)
    _UIListener_pData = static_cast<UIListenerDataT*>(MemAllocMem(sizeof(UIListenerDataT), 0, 0));
  if (!_UIListener_pData) return;
  // A second call reuses the allocated record but wipes it, along with any popup shown or waiting.
  std::memset(_UIListener_pData, 0, sizeof *_UIListener_pData);
  // Zero would mean that the first button was chosen.
  _UIListener_pData->reply = UILISTENER_REPLY_NONE;
}

void UIListenerShutdown() {
  if (_UIListener_pData) MemFree(_UIListener_pData);
  _UIListener_pData = nullptr;
}

u8 UIListenerIsInitialized() { return _UIListener_pData ? 1 : 0; }

void UIListenerQueueMessage(const char* title, const char* text, const char* buttons, u8 needsReply,
                            u32 displayTime) {
  // Recorded before the test for the listener record, so messages queued while there is none are
  // still listed.
  Record({-1, title ? title : "", text ? text : "", buttons ? buttons : "", needsReply});
  g_queuedId = -1;
  UIListenerDataT* d = _UIListener_pData;
  if (!d) return;
  // There is a single slot: a message still waiting is overwritten, and only the later one is
  // shown.
  CopyText(d->title, sizeof d->title, title);
  CopyText(d->text, sizeof d->text, text);
  CopyText(d->buttons, sizeof d->buttons, buttons);
  d->displayTimeSetting = needsReply ? 0 : displayTime;
  d->needsReply = needsReply;
  d->pending = 1;
}

void UIListenerQueueMessageById(int id, u8 needsReply) {
  const u32 displayTime = id == 2 ? kTicksMessage2 : kTicksMessage;
  char scratch1[16] = {}, scratch2[16] = {};
  char title[64] = {}, text[512] = {}, buttons[128] = {};
  MemCardStringFormatMessage(id, static_cast<MemCPortE>(MemoryCardGetPort()), scratch1, scratch2, -1, title, text,
                             buttons);
  UIListenerQueueMessage(title, text, buttons, needsReply, displayTime);
  // Has to follow the call above, which sets the number to -1.
  g_queuedId = id;
  // The record names the message by number.
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_popups.empty()) g_popups.back().id = id;
}

u8 UIListenerMinWaitTimeIsOver() {
  const UIListenerDataT* d = _UIListener_pData;
  if (!d) return 1;
  // The time counts only when a popup is on screen and something waits to replace or close it.
  if (!(d->pending || d->closeRequested) || !d->shown) return 1;
  // Shown at tick 1000 with a minimum of 60, a popup may be replaced or closed from tick 1060 on.
  return SysGetSystemTime() - d->shownAt >= d->minDisplayTime ? 1 : 0;
}

void UIListenerProcessQueue() {
  UIListenerDataT* d = _UIListener_pData;
  if (!d) return;
  if (UIListenerMinWaitTimeIsOver()) {
    // A waiting message goes before a close request, so one call either shows or closes, never
    // both.
    if (d->pending) {
      Show(d);
      CopyText(d->needsReplyText, sizeof d->needsReplyText, d->needsReply ? "1" : "0");
      if (VuiIsStarted())
        IvoxCallFunction("_global.ListenerShow", nullptr, nullptr, 4, d->title, d->text, d->buttons,
                         d->needsReplyText);
      // Cleared before TakeScriptPress runs, since ShownButtons reports no buttons while a message
      // is pending.
      d->pending = 0;
    } else if (d->closeRequested) {
      Close(d);
      if (VuiIsStarted()) IvoxCallFunction("ListenerShutdown", nullptr, "_global", 0);
    }
  }
  // Runs on every call, also when nothing was shown or closed, so a popup long on screen still
  // gets a late press.
  TakeScriptPress();
}

// Takes the same two requests as UIListenerProcessQueue, so whichever runs first handles an event
// and the other finds it gone. The texts are returned as copies, which the next queued message
// cannot overwrite.
UIListenerUiAnswerT UIListenerVuiPoll() {
  UIListenerUiAnswerT out{0, "", "", "", 0};
  UIListenerDataT* d = _UIListener_pData;
  if (!d || !UIListenerMinWaitTimeIsOver()) return out;
  if (d->pending) {
    Show(d);
    out = {1, d->title, d->text, d->buttons, d->needsReply};
    d->pending = 0;
  } else if (d->closeRequested) {
    Close(d);
    out.code = 3;
  }
  return out;
}

void UIListenerVuiProcessQueue(const FenraMessage*, FenraMessage* out) {
  if (!_UIListener_pData || !out) return;
  const UIListenerUiAnswerT a = UIListenerVuiPoll();
  // All five fields are added even when the code is 0, so their positions never shift.
  out->AddInt(a.code);
  out->AddStringCopy(a.title.c_str());
  out->AddStringCopy(a.text.c_str());
  out->AddStringCopy(a.buttons.c_str());
  out->AddBool(a.needsReply);
}

void UIListenerStop() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_stops;
  }
  // Only a request: the popup stays until a later poll finds its minimum time over and no message
  // pending.
  if (_UIListener_pData) _UIListener_pData->closeRequested = 1;
}

u8 UIListenerAnswer(int button) {
  UIListenerDataT* d = _UIListener_pData;
  if (!d || button < 0 || size_t(button) >= ShownButtons()) return 0;
  // Replaces an answer not yet fetched, so the last accepted button counts.
  d->reply = button;
  if (g_log) {
    plat::HostAllocScope host;
    Log("popup answered: button " + std::to_string(button) + " \"" + UIListenerButtons(d->buttons)[size_t(button)] +
        "\"");
  }
  return 1;
}

u8 UIListenerGetUserInput(UIListenerReplyE* reply) {
  // Lets a press that arrived since the last UIListenerProcessQueue answer this very question.
  TakeScriptPress();
  UIListenerDataT* d = _UIListener_pData;
  if (!d || d->reply == UILISTENER_REPLY_NONE) return 0;
  if (!reply) return 1;
  *reply = static_cast<UIListenerReplyE>(d->reply);
  d->reply = UILISTENER_REPLY_NONE;
  return 1;
}

void UIListenerRegisterListener(void (*)(), void (*)(int)) {}

std::vector<UIListenerPopupT> UIListenerQueuedPopups() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  return g_popups;
}

int UIListenerStopCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_stops;
}

void UIListenerResetRecord() {
  {
    plat::HostAllocScope host;
    std::lock_guard<std::mutex> hold(g_lock);
    g_presses.clear();
    g_popups.clear();
    g_stops = 0;
    g_queuedId = g_shownId = -1;
  }
  if (_UIListener_pData) {
    // The record is wiped but not freed, so UIListenerIsInitialized still gives 1 afterwards.
    std::memset(_UIListener_pData, 0, sizeof *_UIListener_pData);
    _UIListener_pData->reply = UILISTENER_REPLY_NONE;
  }
}

void UIListenerSetInteractive(bool interactive) { g_interactive = interactive; }

void UIListenerSetLogFunc(void (*log)(const char* line)) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log = log;
}

void UIListenerRegisterScript() { PlatScriptRegisterDevice("popup", {CheckPopupLine, ApplyPopupLine}); }
