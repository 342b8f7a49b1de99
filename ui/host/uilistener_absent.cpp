// The UI host layer is not built yet: the listener's entry points are served
// here. Every call is journaled through the absent table; the popups queued are
// kept, in the listener's own words (title, text, buttons), so that the run can
// be followed, and answers come only from a script ("popup <button>") or a
// test, each one answering the next popup that waits for a reply.
#include <deque>
#include <mutex>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/db/mcpopups.h"
#include "game/db/memcardgroup.h"
#include "game/flow/gsflow.h"
#include "platform/hostalloc.h"
#include "platform/script.h"
#include "ui/host/uilistener.h"
#include "ui/host/uilistener_standin.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"UIListenerIsInitialized", ABSENT_FREE, "Listener"},
    {"UIListenerProcessQueue", ABSENT_FREE, "Listener"},
    {"UIListenerGetUserInput", ABSENT_FREE, "Listener"},
    {"UIListenerQueueMessageById", ABSENT_FREE, "Listener"},
    {"UIListenerQueueMessage", ABSENT_FREE, "Listener"},
    {"UIListenerStop", ABSENT_FREE, "Listener"},
    {"UIListenerMinWaitTimeIsOver", ABSENT_FREE, "Listener"},
    {"UIListenerAnswer", ABSENT_FREE, "Listener"},
    {"UIListenerVuiProcessQueue", ABSENT_FREE, "Listener"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);

// Answers arrive from the script on the interrupt dispatcher, which must never
// wait for the game heaps' lock: the stand-in's containers live in host memory.
std::mutex g_lock;
std::deque<int> g_answers;
std::vector<UIListenerPopupT> g_popups;
bool g_waitingForReply = false;
int g_stops = 0;
UIListenerStandInLogFunc g_log = nullptr;

// The buttons of a list "|First|^Second" (^ marks the default), in order.
std::vector<std::string> Buttons(const std::string& list) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < list.size()) {
    if (list[at] == '|') ++at;
    size_t end = list.find('|', at);
    if (end == std::string::npos) end = list.size();
    out.push_back(list.substr(at, end - at));
    at = end;
  }
  return out;
}

// One line per piece of the popup: the log is the only screen there is.
void LogPopup(const UIListenerPopupT& popup, bool waits) {
  if (!g_log) return;
  std::string line = "popup";
  if (popup.id >= 0) line.append(" ").append(std::to_string(popup.id));
  if (!popup.title.empty()) line += " \"" + popup.title + "\"";
  line += ":";
  std::string text = popup.text;
  for (char& c : text)
    if (c == '\n') c = ' ';
  line.append(" ").append(text.empty() ? "(no text)" : text);
  g_log(line.c_str());
  const std::vector<std::string> buttons = Buttons(popup.buttons);
  if (!buttons.empty()) {
    line = "popup buttons:";
    for (size_t i = 0; i < buttons.size(); ++i) {
      const bool fallback = !buttons[i].empty() && buttons[i][0] == '^';
      line += " [" + std::to_string(i) + "] " + (fallback ? buttons[i].substr(1) + " (default)" : buttons[i]);
    }
    g_log(line.c_str());
  }
  if (waits)
    g_log("popup waits for an answer: a script line \"<retrace> popup N\" chooses button N");
}

void Record(const UIListenerPopupT& popup) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  // A notice that shows buttons can be answered too (the load question).
  g_waitingForReply = popup.needsReply != 0 || !popup.buttons.empty();
  g_popups.push_back(popup);  // a copy made in host memory
  LogPopup(popup, g_waitingForReply);
}

bool CheckPopupLine(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 1 && (args[0] == "0" || args[0] == "1" || args[0] == "2")) return true;
  *error = "popup needs a button 0, 1 or 2";
  return false;
}

void ApplyPopupLine(const std::vector<std::string>& args) { UIListenerAnswer(std::stoi(args[0])); }

// The boot screen is not built either. Its one part the boot group needs is
// the boot message: once the boot group waits in its first stage, go on to
// the card check. (Stopping the group is the boot flow module's, when the
// interface group leaves its boot stage after the group's end.)
void BootScreenStandIn() {
  if (flowManager.IsGroupStarted(FG_BOOT) && flowManager.GetActiveStage(FG_BOOT) == FS_BOOT_WAITTOSTART)
    flowManager.QueueTransition(FG_BOOT, FS_BOOT_BEGIN);
}

}  // namespace

u8 UIListenerIsInitialized() {
  g_absent.Call("UIListenerIsInitialized");
  return 1;
}

void UIListenerProcessQueue() {
  g_absent.Call("UIListenerProcessQueue");
  BootScreenStandIn();
}

u8 UIListenerGetUserInput(UIListenerReplyE* reply) {
  g_absent.Call("UIListenerGetUserInput");
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_waitingForReply || g_answers.empty()) return 0;
  if (!reply) return 1;
  *reply = static_cast<UIListenerReplyE>(g_answers.front());
  g_answers.pop_front();
  g_waitingForReply = false;
  if (g_log) {
    plat::HostAllocScope host;
    std::string line = "popup answered: button " + std::to_string(*reply);
    if (!g_popups.empty()) {
      const std::vector<std::string> buttons = Buttons(g_popups.back().buttons);
      if (size_t(*reply) < buttons.size())
        line += " \"" + (buttons[*reply].rfind('^', 0) == 0 ? buttons[*reply].substr(1) : buttons[*reply]) + "\"";
      else
        line += " (the popup has no such button)";
    }
    g_log(line.c_str());
  }
  return 1;
}

void UIListenerQueueMessageById(int id, u8 needsReply) {
  g_absent.Call("UIListenerQueueMessageById");
  char scratch[16] = {};
  char title[64] = {};
  char text[512] = {};
  char buttons[128] = {};
  MemCardStringFormatMessage(id, static_cast<MemCPortE>(MemoryCardGetPort()), nullptr, scratch, -1, title, text,
                             buttons);
  Record({id, title, text, buttons, needsReply});
}

void UIListenerQueueMessage(const char* title, const char* text, const char* buttons, u8 needsReply, u32) {
  g_absent.Call("UIListenerQueueMessage");
  Record({-1, title ? title : "", text ? text : "", buttons ? buttons : "", needsReply});
}

void UIListenerStop() {
  g_absent.Call("UIListenerStop");
  std::lock_guard<std::mutex> hold(g_lock);
  g_waitingForReply = false;
  ++g_stops;
}

u8 UIListenerMinWaitTimeIsOver() {
  g_absent.Call("UIListenerMinWaitTimeIsOver");
  return 1;
}

void UIListenerAnswer(int button) {
  g_absent.Call("UIListenerAnswer");
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  g_answers.push_back(button);
}

void UIListenerVuiProcessQueue(const FenraMessage*, FenraMessage*) { g_absent.Call("UIListenerVuiProcessQueue"); }

std::vector<UIListenerPopupT> UIListenerStandInPopups() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  return g_popups;
}

int UIListenerStandInStops() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_stops;
}

void UIListenerStandInReset() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_lock);
  g_answers.clear();
  g_popups.clear();
  g_waitingForReply = false;
  g_stops = 0;
}

void UIListenerStandInSetLog(UIListenerStandInLogFunc func) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log = func;
}

void UIListenerStandInRegisterScript() { PlatScriptRegisterDevice("popup", {CheckPopupLine, ApplyPopupLine}); }
