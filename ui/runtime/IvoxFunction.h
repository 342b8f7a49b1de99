// Script-defined functions: the DefineFunction record they were made from,
// the frame of their definer and the instance their body runs on.
#pragma once
#include "ui/runtime/IvoxObjects.h"

class IvoxCIH;
class IvoxCharacter;

class IvoxScriptFunction : public IvoxObject {
 public:
  // Takes over the caller's reference on frame; adds one on instance.
  IvoxScriptFunction(u8* definition, IvoxValue* frame, IvoxCharacter* character, IvoxCIH* instance);
  int GetNumGCPointers() const override { return 2 + m_hash.GetNumGCPointers(); }
  IvoxValue* GetGCPointer(int i) const override;
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override;
  void PreDestroy() override { m_pCharacter = nullptr; }
  void DestroyGCPointers() override;

  // The record: name, parameter count, parameter names, body length,
  // dictionary count and items; the body follows it.
  u32 ParamCount() const;
  const char* ParamName(u32 i) const;
  u32 BodyLength() const;
  u8* Body() const;

  // The first parameters' names with their hashes and whether each is
  // plain, kept from the first call on (a call binds them by name).
  static constexpr u32 kKeptParams = 4;
  KivStringC m_params[kKeptParams];
  bool m_paramPlain[kKeptParams] = {};
  u32 m_uParamsKept = 0;
  // Whether the body may call a method, the only opcodes that read the
  // run's `super` (any byte of such an opcode counts): 0 not yet looked.
  u8 m_uMethodCalls = 0;  // 1 none, 2 some
  bool MayCallMethods();

  IvoxValue* m_pFrame;
  u8* m_pDefinition;
  IvoxCharacter* m_pCharacter;
  IvoxCIH* m_pInstance;
};
