// Internals of the presenters.
#pragma once
#include "platform/types.h"

namespace plat::internal {

// One way of showing frames; Present runs at the retrace (interrupt side)
// with the 640x480 RGB8 picture.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Present(u32 retrace, const u8* rgb) = 0;
};
// Takes ownership.
void AddPresenter(Presenter* presenter);

}  // namespace plat::internal
