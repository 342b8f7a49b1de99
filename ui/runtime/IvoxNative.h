// What the native script classes share: arguments of the native call in
// progress, the method values made on first use, the class dispatch of
// `new`, and the shutdown of every method cache.
#pragma once
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

// Argument i of the native call in progress (argument 0 is the top of the
// value stack), or null when i is not below argc.
IvoxValue* IvoxArg(int i, int argc);
// The text of a value: a string's own text, anything else converted.
KivStringC IvoxText(const IvoxValue* v);

// The method value of a cache slot, made on the first request: a native
// function that the collector never frees (root count 1) holding one
// reference for the cache.
IvoxValue* IvoxMethod(IvoxNativeFunction*& cache, IvoxNativeRoutine routine);
// Lets go of a cached method value.
void IvoxCleanMethod(IvoxNativeFunction*& cache);
template <size_t N>
void IvoxCleanMethods(IvoxNativeFunction* (&caches)[N]) {
  for (IvoxNativeFunction*& c : caches) IvoxCleanMethod(c);
}

// The object `new` builds for a class name (letter case ignored): a native
// object of the named class with the arguments on top of the value stack,
// or a plain object. context is the instance the script runs on.
IvoxObject* IvoxCreateNativeObject(IvoxValue* context, const KivStringC* className, int argc);

// Every class's method cache, in shutdown order.
void IvoxCleanAllNativeFunctions();

// The object `new MovieClip()` makes: a plain object of its own kind.
class IvoxMovieClipObject : public IvoxObject {
 public:
  IvoxMovieClipObject() : IvoxObject(8, IvoxVFT_MovieClip) {}
};
