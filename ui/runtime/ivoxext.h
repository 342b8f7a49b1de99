// Extension objects: native objects that the host and the game register with
// IvoxRegisterExtension, reached from scripts as members of `extern`.
#pragma once
#include "ui/runtime/IvoxValue.h"

class IvoxExtObject : public IvoxValue {
 public:
  explicit IvoxExtObject(int capacity);
  // The name under which scripts reach the object.
  virtual const char* GetName() const = 0;
  // Called once at registration, where the extension binds its methods.
  virtual void Initialize() = 0;

 protected:
  int m_iCapacity;
};
