// An extension object for the vector-UI runtime tests, written against the
// extension interface the way the host's and the game's extensions are.
//
// Methods: Echo answers its first argument (undefined without one); Count
// answers the argument count as an integer; Peek(n) records GetParam(0) to
// GetParam(n + 1), so tests see the arguments past argc; MakeObject answers
// a fresh plain object with one member "made" = 1.
#pragma once
#include <string>
#include <vector>

#include "ui/runtime/ivoxext.h"

class IvoxTestExtension : public IvoxExtObject {
 public:
  explicit IvoxTestExtension(const char* name = "Msg", int capacity = 8) : IvoxExtObject(capacity), m_name(name) {}
  const char* GetName() const override { return m_name.c_str(); }
  void Initialize() override;
  // The member table's capacity (tests of the rounding).
  int MemberCapacity() const { return m_pMembers->Capacity(); }

  int initialized = 0;
  // What the methods saw: "Peek 1: x null null" and the like.
  static std::vector<std::string> calls;

 private:
  std::string m_name;
};
