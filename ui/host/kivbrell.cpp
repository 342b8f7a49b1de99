// The now-playing popup's two flags and its two script calls.
#include "ui/host/kivbrell.h"

#include <cstdio>
#include <string>

#include "platform/hostalloc.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {
// Gates the popup's two script calls on one enabled flag. A show request converts its texts,
// records the call as text and then passes the same strings to the script. A hide request does
// nothing, not even a record, unless the UI has started.
struct KivBrellInfoT {
  u8 initialised;
  u8 enabled;
};
KivBrellInfoT KivBrellInfo{0, 0};
char g_lastCall[400] = "";

// Track texts come in the disc's 8-bit character set.
std::string Utf8(const char* in) {
  std::string out;
  // Codes from 0x80 up become two bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). A null
  // text gives an empty string.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in ? in : ""); *p; ++p) {
    if (*p < 0x80) {
      out += char(*p);
    } else {
      out += char(0xC0 | (*p >> 6));
      out += char(0x80 | (*p & 0x3F));
    }
  }
  return out;
}
}  // namespace

void KivBrellInit(u8 enable) {
  KivBrellInfo.initialised = 1;
  KivBrellInfo.enabled = enable;
}
void KivBrellShutdown() { KivBrellInfo = {0, 0}; }
void KivBrellEnable(u8 on) { KivBrellInfo.enabled = on; }
u8 KivBrellIsEnabled() { return KivBrellInfo.enabled; }
u8 KivBrellIsInitialized() { return KivBrellInfo.initialised; }

void KivBrellShow(const char* album, const char* song, const char* artist) {
  if (!KivBrellInfo.enabled) return;
  // Declared before the strings, so it is still in force when they are destroyed.
  plat::HostAllocScope host;
  const std::string a = Utf8(artist), s = Utf8(song), al = Utf8(album);
  // Recorded even before the UI starts. Only this record is cut, at 399 characters.
  std::snprintf(g_lastCall, sizeof g_lastCall, "ShowBrell %s|%s|%s", a.c_str(), s.c_str(), al.c_str());
  if (VuiIsStarted()) IvoxCallFunction("_global/ShowBrell", nullptr, nullptr, 3, a.c_str(), s.c_str(), al.c_str());
}

void KivBrellHide() {
  if (!VuiIsStarted() || !KivBrellInfo.enabled) return;
  std::snprintf(g_lastCall, sizeof g_lastCall, "HideBrell");
  IvoxCallFunction("_global/HideBrell", nullptr, nullptr, 0);
}

void KivBrellClearCalls() { g_lastCall[0] = '\0'; }
const char* KivBrellLastCall() { return g_lastCall; }
