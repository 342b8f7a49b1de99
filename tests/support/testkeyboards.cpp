// The test keyboards' create functions.
#include "testkeyboards.h"

namespace {
int g_alive = 0;

// Counts in its constructor and destructor, so TestKeyboardsAlive shows whether the service has
// destroyed what it created.
template <class K>
class Counted : public K {
 public:
  explicit Counted(const Keyboard::DataT* d) : K(d) { ++g_alive; }
  ~Counted() override { --g_alive; }
};

// The dynamic_cast gives null for null data as well as for another type of set-up, and either way
// no keyboard is made.
template <class K>
Service::InterfaceC* Create(const Service::CreateInstanceDataInterfaceC* data) {
  const auto* d = dynamic_cast<const TestKeyboardDataC*>(data);
  if (!d) return nullptr;
  return Service::New<Counted<K>>(&d->data);
}
}  // namespace

Service::InterfaceC* TestKeyboardNoACreate(const Service::CreateInstanceDataInterfaceC* data) {
  return Create<TestKeyboardNoAC>(data);
}
Service::InterfaceC* TestKeyboardNoDigitsCreate(const Service::CreateInstanceDataInterfaceC* data) {
  return Create<TestKeyboardNoDigitsC>(data);
}
int TestKeyboardsAlive() { return g_alive; }
