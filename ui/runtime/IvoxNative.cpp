// The native classes' shared machinery: arguments, method caches, the class
// dispatch of `new`, `registerClass` on objects and functions.
#include "ui/runtime/IvoxNative.h"

#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxArray.h"
#include "ui/runtime/IvoxDate.h"
#include "ui/runtime/IvoxMiscObjects.h"
#include "ui/runtime/IvoxXml.h"
#include "ui/runtime/Ivox_local.h"

// Serves native calls from scripts: arguments are read by position from the interpreter's value
// stack, class names given to `new` are compared in turn, and method values live in cache slots.
// IvoxMethod fills a slot on first request and IvoxCleanMethod empties it, which the per-class
// cleanups at shutdown rely on. An argument index outside 0 to argc - 1 yields null, so callers
// must allow for that.
IvoxValue* IvoxArg(int i, int argc) { return i >= 0 && i < argc ? gIvoxActionInterpreter.at(i) : nullptr; }

KivStringC IvoxText(const IvoxValue* v) {
  KivStringC t;
  if (!v) return t;
  if (v->isString()) return static_cast<const IvoxString*>(v)->str;
  v->toString(t);
  return t;
}

IvoxValue* IvoxMethod(IvoxNativeFunction*& cache, IvoxNativeRoutine routine) {
  if (!cache) {
    cache = new IvoxNativeFunction(routine);
    cache->setGCRoot(1);
    cache->AddRef();
  }
  return cache;
}

void IvoxCleanMethod(IvoxNativeFunction*& cache) {
  // The slot is emptied before the reference goes, so it never points at a value Release may have
  // freed. A later IvoxMethod call on the same slot makes a new one.
  if (IvoxNativeFunction* f = cache) {
    cache = nullptr;
    f->setGCRoot(0);
    f->Release();
  }
}

IvoxValue* IvoxObject::objectMemberLookup(IvoxValue*, const KivStringC* name) const {
  return std::strcmp(name->c_str(), "registerClass") == 0 ? gpObjRegistrationFunc : nullptr;
}

IvoxObject* IvoxCreateNativeObject(IvoxValue* context, const KivStringC* className, int argc) {
  const char* name = className->c_str();
  IvoxValue* a0 = IvoxArg(0, argc);
  if (Ivox_stricmp(name, "Sound") == 0) return new IvoxSound(context);
  if (Ivox_stricmp(name, "Array") == 0) return IvoxArray::Construct(argc);
  if (Ivox_stricmp(name, "Date") == 0) return IvoxDate::Construct(argc);
  if (Ivox_stricmp(name, "TextFormat") == 0) return IvoxTextFormat::Construct(argc);
  if (Ivox_stricmp(name, "Color") == 0) return new IvoxScriptColour(a0);
  if (Ivox_stricmp(name, "MovieClip") == 0) return new IvoxMovieClipObject();
  // Exactly one argument is passed on: with argc 0 or 2 the constructor gets null. Color needs no
  // such test, as a0 is already null when argc is 0.
  if (Ivox_stricmp(name, "XML") == 0) return new IvoxXml(argc == 1 ? a0 : nullptr);
  if (Ivox_stricmp(name, "LoadVars") == 0) return new IvoxLoadVars();
  return new IvoxObject();
}

void IvoxCleanAllNativeFunctions() {
  IvoxArray::CleanNativeFunctions();
  IvoxDate::CleanNativeFunctions();
  IvoxMathMethods::CleanNativeFunctions();
  IvoxKeyMethods::CleanNativeFunctions();
  IvoxMouseMethods::CleanNativeFunctions();
  IvoxLoadVars::CleanNativeFunctions();
  IvoxSound::CleanNativeFunctions();
  IvoxScriptColour::CleanNativeFunctions();
  IvoxXml::CleanNativeFunctions();
  IvoxXmlNode::CleanNativeFunctions();
  IvoxString::CleanNativeFunctions();
}
