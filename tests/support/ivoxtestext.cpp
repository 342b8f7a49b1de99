// The test extension's methods.
#include "ivoxtestext.h"

#include "ui/runtime/StringPool.h"

// Shared by all instances and not cleared here, so a test that compares whole contents must clear
// it first.
std::vector<std::string> IvoxTestExtension::calls;

namespace {
std::string Text(const IvoxValue* v) {
  if (!v) return "null";
  KivStringC s;
  v->toString(s);
  return s.c_str();
}

IvoxValue* Echo(IvoxValue*, int argc) {
  IvoxTestExtension::calls.push_back("Echo " + std::to_string(argc));
  IvoxValue* v = IvoxExtObject::GetParam(0);
  // A null parameter becomes the runtime's undefined value, so the method does not return null.
  return v ? v : IvoxExtObject::GetUndefinedValue();
}

IvoxValue* Count(IvoxValue*, int argc) { return IvoxInteger::Create(argc); }

IvoxValue* Peek(IvoxValue*, int argc) {
  std::string line = "Peek " + std::to_string(argc) + ":";
  // Reads two places past the count: argc 1 asks for parameters 0, 1 and 2.
  for (int i = 0; i < argc + 2; ++i) line += " " + Text(IvoxExtObject::GetParam(i));
  IvoxTestExtension::calls.push_back(line);
  return IvoxExtObject::GetUndefinedValue();
}

IvoxValue* MakeObject(IvoxValue*, int) {
  IvoxObject* o = IvoxExtObject::CreateNewIvoxObject(8);
  o->m_hash.Set(KivStringC("made"), IvoxInteger::Create(1));
  return o;
}
}  // namespace

void IvoxTestExtension::Initialize() {
  // Counts the calls, so a test can tell one initialisation from several.
  ++initialized;
  SetFunction("Echo", CreateNewIvoxFunction(Echo));
  SetFunction("Count", CreateNewIvoxFunction(Count));
  SetFunction("Peek", CreateNewIvoxFunction(Peek));
  SetFunction("MakeObject", CreateNewIvoxFunction(MakeObject));
}
