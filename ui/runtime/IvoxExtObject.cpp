// Extension objects and the services they offer to extension writers.
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivoxext.h"

// Gives extension objects a private property table and gives native routines their way to script
// arguments and variables. The table is created with the object and deleted with it.
// CreateNewIvoxFunction wraps a routine and SetFunction puts it in the table; GetParam,
// GetVariable and SetVariable go through the one global interpreter.
IvoxExtObject::IvoxExtObject(int capacity)
    : IvoxValue(IvoxVFT_Extension), m_pMembers(new IvoxNativeHash(capacity)) {}

IvoxExtObject::~IvoxExtObject() {
  delete m_pMembers;
  m_pMembers = nullptr;
}

IvoxValue* IvoxExtObject::objectMemberLookup(IvoxValue*, const KivStringC* name) const {
  return m_pMembers->Lookup(name);
}

// The first value stored under a name stays: a later store is dropped, yet 1 is returned either
// way.
int IvoxExtObject::objectMemberSet(IvoxValue*, const KivStringC* name, IvoxValue* value) {
  m_pMembers->SetIfNotExists(name, value);
  return 1;
}

void IvoxExtObject::SetFunction(const char* name, IvoxNativeFunction* function) {
  m_pMembers->Set(KivStringC(name), function);
}

IvoxNativeFunction* IvoxExtObject::CreateNewIvoxFunction(IvoxNativeRoutine routine) {
  return new IvoxNativeFunction(routine);
}

IvoxObject* IvoxExtObject::CreateNewIvoxObject(int capacity) { return new IvoxObject(capacity); }

// An index out of range and an undefined argument both give null.
IvoxValue* IvoxExtObject::GetParam(int i) {
  const IvoxActionInterpreter& in = gIvoxActionInterpreter;
  if (i < 0 || i >= in.NativeArgc()) return nullptr;
  IvoxValue* v = in.at(i);
  return v && v->isDefined() ? v : nullptr;
}

IvoxValue* IvoxExtObject::GetVariable(IvoxValue* object, const KivStringC* name) {
  IvoxValue* v = gIvoxActionInterpreter.getVariable(object, name->c_str());
  return v && v->isDefined() ? v : nullptr;
}

void IvoxExtObject::SetVariable(IvoxValue* object, const KivStringC* name, IvoxValue* value) {
  gIvoxActionInterpreter.setVariable(object, name, value);
}
