// The message record, its text conversions and the script object "Msg".
#include "ui/host/fenramessage.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/host/fenra.h"
#include "ui/runtime/KivString.h"
#include "ui/runtime/StringPool.h"

// ---------------------------------------------------------------------------
// Texts in layer memory
// ---------------------------------------------------------------------------
namespace {
char* NewText(size_t bytes) {
  // Lengths are full width: a text of 64 KiB or more is not cut short.
  if (bytes > 0x7FFFFFFFu) return nullptr;
  return static_cast<char*>(Fenra::AllocateMem(int(bytes)));
}

char* CopyText(const char* s) {
  if (!s) s = "";
  const size_t n = std::strlen(s) + 1;
  char* out = NewText(n);
  if (out) std::memcpy(out, s, n);
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// Record
// ---------------------------------------------------------------------------
void FenraMessage::Clear() {
  for (u32 i = 0; i < m_uNumFields && i < kMaxFields; ++i)
    if (m_aFields[i].eType == FENRA_FIELD_OWNEDSTRING) Fenra::FreeMem(m_aFields[i].strValue);
  m_uNumFields = 0;
}

FenraField* FenraMessage::Append(FenraFieldTypeE type) {
  if (m_uNumFields >= kMaxFields) return nullptr;
  FenraField* f = &m_aFields[m_uNumFields++];
  f->eType = type;
  f->strValue = nullptr;
  return f;
}

void FenraMessage::AddString(char* s) {
  if (FenraField* f = Append(FENRA_FIELD_STRING)) f->strValue = s;
}
void FenraMessage::AddStringCopy(const char* s) {
  if (m_uNumFields >= kMaxFields) return;  // no copy for a value that is dropped
  char* copy = CopyText(s);
  if (!copy) return;
  Append(FENRA_FIELD_OWNEDSTRING)->strValue = copy;
}
void FenraMessage::AddUtf8StringCopy(const char* s) {
  if (m_uNumFields >= kMaxFields) return;
  char* copy = Utf8Decode(s ? s : "");
  if (!copy) return;
  Append(FENRA_FIELD_OWNEDSTRING)->strValue = copy;
}
void FenraMessage::AddInt(int v) {
  if (FenraField* f = Append(FENRA_FIELD_INT)) f->iValue = v;
}
void FenraMessage::AddFloat(float v) {
  if (FenraField* f = Append(FENRA_FIELD_FLOAT)) f->fValue = v;
}
void FenraMessage::AddBool(u8 v) {
  // Only the first byte of the value word is written.
  if (FenraField* f = Append(FENRA_FIELD_BOOL)) f->bValue = v;
}

FenraFieldTypeE FenraMessage::GetFieldType(u32 i) const {
  return i < m_uNumFields ? m_aFields[i].eType : FENRA_FIELD_STRING;
}

char* FenraMessage::GetStringField(u32 i) const {
  if (i >= m_uNumFields) return nullptr;
  const FenraField& f = m_aFields[i];
  return f.eType == FENRA_FIELD_STRING || f.eType == FENRA_FIELD_OWNEDSTRING ? f.strValue : nullptr;
}

const char* FenraMessage::GetText(u32 i) const {
  const char* s = GetStringField(i);
  return s ? s : "";
}

int FenraMessage::GetIntField(u32 i) const {
  if (i >= m_uNumFields) return 0;
  const FenraField& f = m_aFields[i];
  if (f.eType == FENRA_FIELD_INT) return f.iValue;
  if (f.eType != FENRA_FIELD_FLOAT) return 0;
  const float v = f.fValue;
  if (std::isnan(v)) return INT_MIN;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return int(v);
}

float FenraMessage::GetFloatField(u32 i) const {
  if (i >= m_uNumFields) return 0.0f;
  const FenraField& f = m_aFields[i];
  if (f.eType == FENRA_FIELD_INT) return float(f.iValue);
  if (f.eType == FENRA_FIELD_FLOAT) return f.fValue;
  return 0.0f;
}

u8 FenraMessage::GetBoolField(u32 i) const {
  if (i >= m_uNumFields) return 0;
  // The first byte of the value word, whatever the type; texts read 0
  // rather than a byte of a host pointer.
  const FenraField& f = m_aFields[i];
  if (f.eType == FENRA_FIELD_STRING || f.eType == FENRA_FIELD_OWNEDSTRING) return 0;
  u8 b;
  std::memcpy(&b, &f.iValue, 1);
  return b;
}

char* FenraMessage::GetFieldAsString(u32 i) const {
  if (i >= m_uNumFields) return nullptr;
  const FenraField& f = m_aFields[i];
  char buffer[64];
  switch (f.eType) {
    case FENRA_FIELD_STRING:
    case FENRA_FIELD_OWNEDSTRING:
      return CopyText(f.strValue);
    case FENRA_FIELD_INT:
      std::snprintf(buffer, sizeof buffer, "%d", f.iValue);
      return CopyText(buffer);
    case FENRA_FIELD_FLOAT: {
      // "%f" of a large float runs to 40 digits and more.
      const int n = std::snprintf(nullptr, 0, "%f", double(f.fValue));
      char* out = n >= 0 ? NewText(size_t(n) + 1) : nullptr;
      if (out) std::snprintf(out, size_t(n) + 1, "%f", double(f.fValue));
      return out;
    }
    case FENRA_FIELD_BOOL:
      return CopyText(GetBoolField(i) ? "1" : "0");
  }
  return nullptr;
}

char* FenraMessage::GetFieldAsUtf8String(u32 i) const {
  if (i >= m_uNumFields) return nullptr;
  const FenraField& f = m_aFields[i];
  switch (f.eType) {
    case FENRA_FIELD_STRING:
    case FENRA_FIELD_OWNEDSTRING:
      return Utf8Encode(f.strValue ? f.strValue : "");
    case FENRA_FIELD_INT:
    case FENRA_FIELD_FLOAT:
    case FENRA_FIELD_BOOL:
      return GetFieldAsString(i);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Conversions: code points up to 255, one or two bytes each
// ---------------------------------------------------------------------------
char* FenraMessage::Utf8Encode(const char* s) {
  if (char* e = Utf8EncodeIfNeeded(s)) return e;
  return CopyText(s);
}

char* FenraMessage::Utf8EncodeIfNeeded(const char* s) {
  if (!s) return nullptr;
  size_t n = 0, high = 0;
  for (const char* c = s; *c; ++c, ++n) high += u8(*c) >= 0x80 ? 1 : 0;
  if (!high) return nullptr;
  char* out = NewText(n + high + 1);
  if (!out) return nullptr;
  char* w = out;
  for (const char* c = s; *c; ++c) {
    const u8 b = u8(*c);
    if (b >= 0x80) {
      *w++ = char(0xC0 | (b >> 6));
      *w++ = char(0x80 | (b & 0x3F));
    } else {
      *w++ = char(b);
    }
  }
  *w = 0;
  return out;
}

char FenraMessage::Utf8DecodeChar(const char** str) {
  const char* p = *str;
  const u8 b = u8(p[0]);
  if (b < 0x80) {
    if (b) *str = p + 1;
    return char(b);
  }
  // Only the two low bits of the lead byte count. A lead byte at the end
  // takes the terminator's zero bits and stops before it.
  const u8 next = u8(p[1]);
  *str = next ? p + 2 : p + 1;
  return char(((b << 6) & 0xC0) | (next & 0x3F));
}

char* FenraMessage::Utf8Decode(const char* s) {
  if (!s) s = "";
  size_t n = 0;
  for (const char* c = s; *c; ++n) Utf8DecodeChar(&c);
  char* out = NewText(n + 1);
  if (!out) return nullptr;
  char* w = out;
  for (const char* c = s; *c;) *w++ = Utf8DecodeChar(&c);
  *w = 0;
  return out;
}

// ---------------------------------------------------------------------------
// The script object
// ---------------------------------------------------------------------------
u32 FenraExtMessage::s_uMessageID = 0;
FenraMessage FenraExtMessage::s_msgParams;
FenraMessage FenraExtMessage::s_msgReturns;
FenraExtMessageState FenraExtMessage::s_eState = FENRAEXTMESSAGE_STATE_READY;
IvoxNativeFunction* FenraExtMessage::psMethod_start = nullptr;
IvoxNativeFunction* FenraExtMessage::psMethod_send = nullptr;
IvoxNativeFunction* FenraExtMessage::psMethod_end = nullptr;

namespace {
// Takes a record's fields, owned texts included, leaving it empty.
FenraMessage Take(FenraMessage* from) {
  FenraMessage m;
  m.m_uNumFields = from->m_uNumFields;
  std::memcpy(m.m_aFields, from->m_aFields, sizeof m.m_aFields);
  from->m_uNumFields = 0;
  return m;
}

// Appends the fields of `from` (taking its owned texts) to `to`; what does
// not fit is freed.
void Append(FenraMessage* to, FenraMessage* from) {
  for (u32 i = 0; i < from->m_uNumFields; ++i) {
    const FenraField& f = from->m_aFields[i];
    if (to->m_uNumFields < FenraMessage::kMaxFields)
      to->m_aFields[to->m_uNumFields++] = f;
    else if (f.eType == FENRA_FIELD_OWNEDSTRING)
      Fenra::FreeMem(f.strValue);
  }
  from->m_uNumFields = 0;
}

int ReadInt(const IvoxValue* v) { return v ? IvoxToInteger(v) : 0; }
}  // namespace

void FenraExtMessage::Reset() {
  s_msgReturns.Clear();
  s_msgParams.Clear();
  s_eState = FENRAEXTMESSAGE_STATE_READY;
}

void FenraExtMessage::Initialize() {
  psMethod_start = CreateNewIvoxFunction(start);
  psMethod_send = CreateNewIvoxFunction(send);
  psMethod_end = CreateNewIvoxFunction(end);
  SetFunction("start", psMethod_start);
  SetFunction("send", psMethod_send);
  SetFunction("end", psMethod_end);
}

IvoxValue* FenraExtMessage::start(IvoxValue*, int) {
  // Missing or undefined arguments read as 0.
  const u32 group = u32(ReadInt(GetParam(0)));
  const u32 message = u32(ReadInt(GetParam(1)));
  s_uMessageID = group << 16 | (message & 0xFFFFu);
  s_eState = FENRAEXTMESSAGE_STATE_STARTED;
  return GetUndefinedValue();
}

IvoxValue* FenraExtMessage::send(IvoxValue*, int argc) {
  // The request and the answer so far are this call's own while the game
  // handles it: a handler whose broadcast runs a script that sends again
  // must not clear them under it.
  FenraMessage params = Take(&s_msgParams);
  FenraMessage returns = Take(&s_msgReturns);
  const u32 id = s_uMessageID;
  for (int i = 0; i < argc; ++i) {
    IvoxValue* v = GetParam(i);
    if (!v) break;  // undefined or missing ends the list
    if (v->isInteger()) {
      params.AddInt(IvoxInteger::GetInt(v));
    } else if (v->isBoolean()) {
      params.AddBool(IvoxBoolean::GetBool(v) ? 1 : 0);
    } else if (v->isFloat()) {
      const float f = IvoxFloat::GetFloat(v);
      if (f == 0.0f)
        params.AddInt(0);
      else
        params.AddFloat(f);
    } else if (v->isString()) {
      KivStringC text;
      v->toString(text);
      params.AddUtf8StringCopy(text.c_str());
    }
    // Objects, functions and clips add nothing.
  }
  if (FenraInterface* itf = Fenra::GetInterface()) itf->SendMessage(id, params, &returns);
  params.Clear();
  // Answers keep accumulating until end: anything a nested exchange left
  // follows this one's.
  Append(&returns, &s_msgReturns);
  s_msgReturns = returns;
  s_eState = FENRAEXTMESSAGE_STATE_SENT;
  return GetUndefinedValue();
}

IvoxValue* FenraExtMessage::GetReturn(u32 i) {
  if (i >= s_msgReturns.GetNumFields()) return GetUndefinedValue();
  switch (s_msgReturns.GetFieldType(i)) {
    case FENRA_FIELD_INT:
      return IvoxInteger::Create(s_msgReturns.GetIntField(i));
    case FENRA_FIELD_FLOAT:
      return IvoxFloat::Create(s_msgReturns.GetFloatField(i));
    case FENRA_FIELD_BOOL:
      return IvoxBoolean::Create(s_msgReturns.GetBoolField(i) != 0);
    case FENRA_FIELD_STRING:
    case FENRA_FIELD_OWNEDSTRING: {
      char* text = s_msgReturns.GetFieldAsUtf8String(i);
      IvoxString* s = IvoxString::Create(text ? text : "");
      Fenra::FreeMem(text);
      return s;
    }
  }
  return GetUndefinedValue();
}

IvoxValue* FenraExtMessage::end(IvoxValue*, int argc) {
  IvoxValue* result = GetUndefinedValue();
  if (argc == 1) {
    result = GetReturn(0);
  } else if (argc >= 2) {
    IvoxObject* o = CreateNewIvoxObject(argc);
    for (int i = 0; i < argc; ++i) {
      IvoxValue* name = GetParam(i);
      if (!name) continue;  // an undefined name makes no member
      KivStringC text;
      name->toString(text);
      SetVariable(o, &text, GetReturn(u32(i)));
    }
    result = o;
  }
  s_msgReturns.Clear();
  s_eState = FENRAEXTMESSAGE_STATE_READY;
  return result;
}
