// The runtime with scenes compiled by the movie compiler and shown in levels.
#pragma once
#include <string>

#include "runtime_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"
#include "vmvc/vmvc.h"

class StageTest : public RuntimeTest {
 protected:
  void Add(const char* name, const std::string& scene) {
    vmvc::Image img;
    std::string error;
    ASSERT_TRUE(vmvc::Compile(scene, &img, &error)) << error;
    host->AddMovie(name, img.movie, img.constants);
  }
  // Loads a scene into a level and places it.
  IvoxCIH* Show(const char* name, const std::string& scene, const char* level = "_level0") {
    Add(name, scene);
    IvoxLoadAnimation(name, level);
    IvoxUpdate(0);
    return static_cast<IvoxCIH*>(gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), level));
  }
  static IvoxValue* Member(IvoxValue* owner, const char* name) {
    IvoxNativeHash* t = owner ? owner->getNativeHashVirtual() : nullptr;
    return t ? t->Lookup(KivStringC(name)) : nullptr;
  }
};
