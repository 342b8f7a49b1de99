// The record scripts and the game exchange: a short list of typed values,
// with the conversions between the game's single-byte texts and the
// runtime's UTF-8; and the script object "Msg" that builds a request, sends
// it to the game and reads the answer back.
#pragma once
#include "platform/types.h"
#include "ui/runtime/ivoxext.h"

enum FenraFieldTypeE : u32 {
  FENRA_FIELD_STRING = 0,       // text owned by the caller
  FENRA_FIELD_INT = 1,
  FENRA_FIELD_FLOAT = 2,
  FENRA_FIELD_BOOL = 3,
  FENRA_FIELD_OWNEDSTRING = 4,  // text in layer memory, freed by Clear
};

struct FenraField {
  FenraFieldTypeE eType;
  union {
    char* strValue;
    int iValue;
    float fValue;
    u8 bValue;
  };
};

// No destructor: owned texts go only with Clear, so whoever fills a record
// with copies clears it after use.
struct FenraMessage {
  static constexpr u32 kMaxFields = 20;

  FenraMessage() : m_uNumFields(0) {}

  // Frees the owned texts and empties the record.
  void Clear();
  // Adds do nothing once the record holds 20 fields.
  void AddString(char* strValue);
  void AddStringCopy(const char* strValue);
  // A copy of a UTF-8 text in the game's single-byte form.
  void AddUtf8StringCopy(const char* strValue);
  void AddInt(int iValue);
  void AddFloat(float fValue);
  void AddBool(u8 bValue);

  u32 GetNumFields() const { return m_uNumFields; }
  // A string for a field past the count.
  FenraFieldTypeE GetFieldType(u32 i) const;
  // The text of a string field; null for any other field (a number sent
  // where a handler reads text must not become a pointer).
  char* GetStringField(u32 i) const;
  // The text of a string field, "" for anything else: how handlers read texts.
  const char* GetText(u32 i) const;
  // Floats convert toward zero, saturating (NaN gives the most negative int).
  int GetIntField(u32 i) const;
  float GetFloatField(u32 i) const;
  u8 GetBoolField(u32 i) const;
  // New texts in layer memory (free with Fenra::FreeMem); null past the count.
  char* GetFieldAsString(u32 i) const;
  char* GetFieldAsUtf8String(u32 i) const;

  // Every result is a new text in layer memory, null only when memory runs out.
  static char* Utf8Encode(const char* strSource);
  // Null when no byte needs two.
  static char* Utf8EncodeIfNeeded(const char* strSource);
  static char* Utf8Decode(const char* str);
  // One character by the decoding rule; advances *str by 1 or 2 (never past
  // the terminator).
  static char Utf8DecodeChar(const char** str);

  u32 m_uNumFields;
  FenraField m_aFields[kMaxFields];

 private:
  FenraField* Append(FenraFieldTypeE type);
};

enum FenraExtMessageState : u32 {
  FENRAEXTMESSAGE_STATE_READY = 0,
  FENRAEXTMESSAGE_STATE_STARTED = 1,
  FENRAEXTMESSAGE_STATE_SENT = 2,
};

// "Msg": start(group, message), send(values...), end(names...).
class FenraExtMessage : public IvoxExtObject {
 public:
  explicit FenraExtMessage(int capacity = 3) : IvoxExtObject(capacity) {}
  const char* GetName() const override { return "Msg"; }
  void Initialize() override;

  static IvoxValue* start(IvoxValue* thisValue, int argc);
  static IvoxValue* send(IvoxValue* thisValue, int argc);
  static IvoxValue* end(IvoxValue* thisValue, int argc);
  // Answer field i as a script value (undefined past the count).
  static IvoxValue* GetReturn(u32 i);
  // Empties both records (answer first), as at program end.
  static void Reset();

  static u32 s_uMessageID;
  static FenraMessage s_msgParams;
  static FenraMessage s_msgReturns;
  static FenraExtMessageState s_eState;
  static IvoxNativeFunction* psMethod_start;
  static IvoxNativeFunction* psMethod_send;
  static IvoxNativeFunction* psMethod_end;
};
