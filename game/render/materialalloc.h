// The owner of one renderer material: reset on construction, its texture
// states given back on destruction.
#pragma once
#include "Source/Common/tmrender/tmrender.h"

class MaterialAllocC {
 public:
  MaterialAllocC();
  ~MaterialAllocC();
  MaterialAllocC(const MaterialAllocC&) = delete;
  MaterialAllocC& operator=(const MaterialAllocC&) = delete;
  TMMaterial_t* Get() { return &m_Material; }
  // Back to the state of a new owner.
  void Reset();

 private:
  TMMaterial_t m_Material;
};
