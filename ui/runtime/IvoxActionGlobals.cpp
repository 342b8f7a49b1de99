// The global functions isNaN, Boolean, escape and unescape, the text
// routines behind them, string concatenation for the add opcodes, loading
// URL-encoded variables through the host, and host commands in URLs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

namespace {
// Serves script calls that convert values, code text and run timers, and moves variables and
// commands between scripts and the host. The cbCallMethod functions read their arguments from the
// interpreter's value stack, argument 0 on top, and return the result rather than pushing it. The
// text routines keep no state, so _unEscape serves both the script function and urlDecode, which
// loadVariables calls pair by pair. Timers live in gpPool and host calls go through gIvoxFuncs;
// the pool and each hook are tested before use.
constexpr char kFSCommand[] = "FSCommand:";
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Fixed ASCII ranges, so the locale has no say; bytes from 0x80 up match none of them and _escape
// encodes them.
bool IsAlnum(unsigned char c) { return IsDigit(char(c)) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
IvoxValue* Arg0(int argc) { return argc > 0 ? gIvoxActionInterpreter.at(0) : nullptr; }
// Argument i, or undefined when fewer were passed.
IvoxValue* Arg(int i, int argc) {
  IvoxValue* v = i < argc ? gIvoxActionInterpreter.at(i) : nullptr;
  return v ? v : gpUndefinedValue;
}
}  // namespace

// Judges a string by its characters alone, without converting it: first the two ends, then
// everything after the first character. Numbers answer 0 at once and an empty string answers 1.
int _isNaN(IvoxValue* v) {
  if (v->isInteger() || v->isFloat()) return 0;
  if (v->isString()) {
    const KivStringC& t = static_cast<IvoxString*>(v)->str;
    const char* s = t.c_str();
    const u32 n = t.Size();
    if (n == 0) return 1;
    const char last = s[n - 1];
    if (!(last == '-' || last == '+' || last == 'e' || last == '.' || IsDigit(last))) return 1;
    if (!(s[0] == '.' || s[0] == '-' || s[0] == '+' || IsDigit(s[0]))) return 1;
    bool dot = false;
    for (u32 i = 1; i < n; ++i) {
      const char c = s[i];
      if (c == '.' && !dot) {
        dot = true;
      } else if (c == 'e') {
        if (i + 1 < n) {
          // The character after 'e' is consumed here because a sign is allowed only in this place:
          // in "1e-5" the '-' passes, while in "1-5" the loop rejects it.
          const char x = s[++i];
          if (!(x == '-' || x == '+' || IsDigit(x))) return 1;
        }
      } else if (!IsDigit(c)) {
        return 1;
      }
    }
    return 0;
  }
  if (v->isUndefined() || v->getVtblIndex() == IvoxVFT_None) return 0;
  return 1;
}

char _escape2Char(char high, char low) {
  const char digits[3] = {high, low, 0};
  // strtoul stops at the first character that is no hex digit, so a pair that starts with one such
  // as 'G' gives 0, which _unEscape drops.
  return char(std::strtoul(digits, nullptr, 16));
}

void _escape(KivStringC& s) {
  std::string out;
  out.reserve(size_t(s.Size()) * 3);
  for (const char* p = s.c_str(); *p; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (IsAlnum(b)) {
      out += char(b);
    } else {
      // Four bytes hold the longest result, "%FF" and its terminator; b must stay unsigned, or a
      // high byte would print as a longer, sign-extended number.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%X", b);
      out += hex;
    }
  }
  s = out.c_str();
}

// A '%' too near the end decodes what digits remain and stops there.
void _unEscape(KivStringC& s) {
  std::string out;
  out.reserve(s.Size());
  for (const char* p = s.c_str(); *p; ++p) {
    if (*p == '+') {
      out += ' ';
    } else if (*p == '%') {
      const char h = p[1];
      // The third character is read only when the second is not the terminator, which keeps the
      // read inside the text.
      const char l = h ? p[2] : 0;
      const char c = _escape2Char(h, l);
      // A zero byte is left out, since it would cut the text short at the c_str() assignment
      // below.
      if (c) out += c;
      if (!h || !l) break;
      // Together with the loop's own step this passes all three characters, so "a%20b" continues
      // at 'b'.
      p += 2;
    } else {
      out += *p;
    }
  }
  s = out.c_str();
}

// The second operand's text comes first: first "b" and second "a" give "ab". The result is a new
// string, and neither operand is changed.
IvoxValue* _concatAsStrings(IvoxValue* first, IvoxValue* second) {
  IvoxString* r = IvoxString::CreateSpare();
  if (second->isString())
    r->str = static_cast<IvoxString*>(second)->str;
  else
    second->toString(r->str);
  if (first->isString()) {
    r->str += static_cast<IvoxString*>(first)->str;
  } else {
    // A separate string keeps this conversion away from the text already in r->str.
    KivStringC t;
    first->toString(t);
    r->str += t;
  }
  return r;
}

IvoxValue* IvoxActionInterpreter::cbCallMethod_isNaN(IvoxValue*, int argc) {
  IvoxValue* x = Arg0(argc);
  // A call without an argument counts as not a number, and the test for null must come first
  // because _isNaN dereferences its argument.
  return IvoxBoolean::Create(!x || _isNaN(x));
}

IvoxValue* IvoxActionInterpreter::cbCallMethod_boolean(IvoxValue*, int argc) {
  IvoxValue* x = Arg0(argc);
  if (!x) return gpUndefinedValue;
  bool r;
  if (x->isMovieClipHandle() || x->isKind(IvoxVFT_Object))
    r = true;
  else if (x == gpUndefinedValue)
    r = false;
  else if (x->isFloat() || x->isInteger())
    r = x->toFloat() != 0.0f;
  else if (x->isBoolean())
    r = IvoxBoolean::GetBool(x);
  else
    r = !_isNaN(x) && x->toFloat() != 0.0f;
  return IvoxBoolean::Create(r);
}

IvoxValue* IvoxActionInterpreter::cbCallMethod_escape(IvoxValue*, int argc) {
  IvoxValue* x = Arg0(argc);
  IvoxString* r = IvoxString::CreateSpare();
  if (x && x->isString()) {
    r->str = static_cast<IvoxString*>(x)->str;
    _escape(r->str);
  }
  return r;
}

IvoxValue* IvoxActionInterpreter::cbCallMethod_unescape(IvoxValue*, int argc) {
  IvoxValue* x = Arg0(argc);
  IvoxString* r = IvoxString::CreateSpare();
  if (x && x->isString()) {
    r->str = static_cast<IvoxString*>(x)->str;
    _unEscape(r->str);
  }
  return r;
}

// Splits before decoding, so an encoded "%26" or "%3D" stays part of the name or value. For
// "a=1=2&b=3" the name is "a=1", the value "2" and the answer points at "b=3".
const char* IvoxActionInterpreter::urlDecode(const char* text, KivStringC& name, KivStringC& value) {
  name.Clear();
  value.Clear();
  if (!text) return nullptr;
  const char* p = text;
  const char* eq = nullptr;
  for (; *p && *p != '&'; ++p)
    if (*p == '=') eq = p;
  if (!eq) return nullptr;
  name = std::string(text, eq).c_str();
  _unEscape(name);
  value = std::string(eq + 1, p).c_str();
  _unEscape(value);
  // The last pair answers the terminator's address, not null, so the caller still handles that
  // pair; the next call finds no '=' there and ends the loop.
  return *p ? p + 1 : p;
}

void IvoxActionInterpreter::loadVariables(IvoxValue* context, IvoxValue* target, const KivStringC* url) {
  char* text = nullptr;
  if (url) {
    if (gIvoxFuncs.pfnLoadVariables) text = gIvoxFuncs.pfnLoadVariables(url->c_str());
  } else if (gIvoxFuncs.pfnLoadVariablesNULL) {
    text = gIvoxFuncs.pfnLoadVariablesNULL();
  }
  if (!text) return;
  KivStringC name, value;
  for (const char* p = urlDecode(text, name, value); p; p = urlDecode(p, name, value))
    if (!name.IsEmpty()) setVariable(context, target, &name, IvoxString::Create(value), 1, 1);
  // Freed only after the loop, because p walks inside this buffer; name and value hold copies.
  if (gIvoxFuncs.pfnMemFree) gIvoxFuncs.pfnMemFree(text);
}

int IvoxActionInterpreter::isFSCommand(const char* url) {
  // sizeof counts the terminator, so the subtraction leaves the ten characters of the prefix; case
  // matters.
  return url && std::strncmp(url, kFSCommand, sizeof kFSCommand - 1) == 0;
}

// Skips the prefix without checking it, so url must have passed isFSCommand. "FSCommand:quit"
// hands the host "quit".
int IvoxActionInterpreter::doFSCommand(const char* url, const char* arguments) {
  if (gIvoxFuncs.pfnCommand) gIvoxFuncs.pfnCommand(url + sizeof kFSCommand - 1, arguments ? arguments : "");
  return 1;
}

// Accepts a function followed by the interval, or an object and a method name followed by the
// interval. For (obj, "tick", 100, x) first becomes 3, so the interval is argument 2 and x is the
// only extra.
IvoxValue* IvoxActionInterpreter::cbCallMethod_setInterval(IvoxValue*, int argc) {
  IvoxValue* a0 = Arg(0, argc);
  if (a0->isUndefined() || !gpPool) return IvoxInteger::Create(0);
  IvoxValue* function = a0;
  IvoxValue* thisObject = nullptr;
  int first = 2;  // the first extra argument
  if (!a0->isKind(IvoxVFT_NativeFunction) && !a0->isKind(IvoxVFT_ScriptFunction)) {
    KivStringC name;
    Arg(1, argc)->toString(name);
    function = a0->findChild(&name, nullptr);
    if (!function || function->isUndefined()) return IvoxInteger::Create(0);  // no such method
    thisObject = a0;
    first = 3;
  }
  const float interval = Arg(first - 1, argc)->toFloat();
  IvoxValue* extra[IvoxAnimationPoolData::kTimerArgs];
  int n = 0;
  // Past six extra arguments the rest are dropped.
  for (int i = first; i < argc && n < IvoxAnimationPoolData::kTimerArgs; ++i) extra[n++] = Arg(i, argc);
  const int slot = gpPool->addIntervalTimer(function, thisObject, interval, extra, n);
  // With no slot to be had, the answer is the table's size, an id just past the last slot that
  // clearInterval ignores.
  return IvoxInteger::Create(slot < 0 ? gpPool->TimerSlots() : slot);
}

IvoxValue* IvoxActionInterpreter::cbCallMethod_clearInterval(IvoxValue*, int argc) {
  IvoxValue* a0 = Arg(0, argc);
  // Arg turns a missing id into undefined, so a call without arguments clears nothing.
  if (a0->isDefined() && gpPool) gpPool->clearIntervalTimer(a0->toInteger());  // ids outside the table do nothing
  return gpUndefinedValue;
}
