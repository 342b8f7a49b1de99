// Fuzzes the script message object and the message record: byte-driven
// argument lists (integers, floats, booleans, texts of any bytes, undefined,
// objects) through "Msg"'s start, send and end, answers of every field kind
// between them, and texts of any bytes through the conversions. The decoding
// must undo the encoding, reads of any field must stay neutral, and every
// block must go back at the end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_ivox_host.h"
#include "ui/host/fenra.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {
using fuzzivox::Bytes;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_fenra_message: %s\n", what);
  std::abort();
}

std::string Text(Bytes& b) {
  std::string s;
  const int n = b.Pick(24);
  for (int i = 0; i < n; ++i) {
    const char c = char(b.Next());
    if (c) s += c;
  }
  return s;
}

float Float(Bytes& b) {
  switch (b.Pick(6)) {
    case 0: return 0.0f;
    case 1: return NAN;
    case 2: return 3e9f;
    case 3: return -2.9f;
    default: {
      u32 bits = 0;
      for (int i = 0; i < 4; ++i) bits = bits << 8 | b.Next();
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
  }
}

IvoxValue* Value(Bytes& b) {
  switch (b.Pick(6)) {
    case 0: return IvoxInteger::Create(int(b.Next()) - 128);
    case 1: return IvoxFloat::Create(Float(b));
    case 2: return IvoxBoolean::Create(b.Next() & 1);
    case 3: return IvoxString::Create(Text(b).c_str());
    case 4: return IvoxExtObject::GetUndefinedValue();
    default: return IvoxExtObject::CreateNewIvoxObject(4);
  }
}

// Calls a method of the object with a byte-chosen argument list.
void Call(IvoxExtObject* msg, IvoxNativeFunction* method, Bytes& b) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  const int argc = b.Pick(8);
  IvoxValue* args[8];
  for (int i = 0; i < argc; ++i) args[i] = Value(b);
  for (int i = argc; i-- > 0;) in.push(args[i]);  // argument 0 on top
  in.callFunction(msg, method, argc);
  in.pop();
}

void Answers(Bytes& b) {
  FenraMessage& r = FenraExtMessage::s_msgReturns;
  static char literal[] = "caf\xE9";
  const int n = b.Pick(24);
  for (int i = 0; i < n; ++i) switch (b.Pick(5)) {
      case 0: r.AddInt(int(b.Next()) - 128); break;
      case 1: r.AddFloat(Float(b)); break;
      case 2: r.AddBool(b.Next()); break;
      case 3: r.AddStringCopy(Text(b).c_str()); break;
      default: r.AddString(literal); break;
    }
  if (r.GetNumFields() > FenraMessage::kMaxFields) Fail("more than 20 fields");
}

void Conversions(Bytes& b) {
  const std::string s = Text(b);
  char* e = FenraMessage::Utf8Encode(s.c_str());
  char* d = FenraMessage::Utf8Decode(e);
  if (!e || !d || s != d) Fail("decoding does not undo encoding");
  char* needed = FenraMessage::Utf8EncodeIfNeeded(s.c_str());
  bool high = false;
  for (char c : s) high |= u8(c) >= 0x80;
  if ((needed != nullptr) != high) Fail("encoding needed for the wrong texts");
  // Any bytes decode to a terminated text no longer than their input.
  char* any = FenraMessage::Utf8Decode(s.c_str());
  if (!any || std::strlen(any) > s.size()) Fail("decoded text longer than its bytes");
  FenraMessage m;
  m.AddUtf8StringCopy(s.c_str());
  m.AddInt(int(s.size()));
  for (u32 i = 0; i < 22; ++i) {
    const char* t = m.GetText(i);
    if (!t) Fail("a text read as null");
    if (m.GetFieldType(i) != FENRA_FIELD_OWNEDSTRING && m.GetStringField(i)) Fail("a number read as a text");
    Fenra::FreeMem(m.GetFieldAsString(i));
    Fenra::FreeMem(m.GetFieldAsUtf8String(i));
  }
  m.Clear();
  Fenra::FreeMem(e);
  Fenra::FreeMem(d);
  Fenra::FreeMem(needed);
  Fenra::FreeMem(any);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = [] {
    fuzzivox::HostUp("FUZZMSG");
    // The records' texts come from the default heap while no layer runs.
    MemSetDefaultHeap(fuzzivox::kHeapId);
    return true;
  }();
  (void)up;
  IvoxInitialize(nullptr);
  auto* msg = new FenraExtMessage(3);
  IvoxRegisterExtension(msg);
  Bytes b{data, size > 4096 ? 4096 : size};
  for (int step = 0; step < 200 && b.n; ++step) {
    switch (b.Pick(5)) {
      case 0: Call(msg, FenraExtMessage::psMethod_start, b); break;
      case 1: Call(msg, FenraExtMessage::psMethod_send, b); break;
      case 2: Call(msg, FenraExtMessage::psMethod_end, b); break;
      case 3: Answers(b); break;
      default: Conversions(b); break;
    }
    if (FenraExtMessage::s_msgParams.GetNumFields() != 0) Fail("a request left after send");
    fuzzivox::CheckStacks("fuzz_fenra_message", "a call");
  }
  FenraExtMessage::Reset();
  if (FenraExtMessage::s_msgReturns.GetNumFields()) Fail("answers left after the reset");
  IvoxShutdown(0);
  if (IvoxGC::sFirstIvoxValue) Fail("collectable values left after shutdown");
  if (fuzzivox::g_live != 0) Fail("host blocks left after shutdown");
  return 0;
}
