// Fuzzes the keyboard services: byte-driven operations with fields of every
// kind to module 0x4005's UI-operation handler, keyboards registered and
// unregistered under byte-chosen ids (twice, too), and walks over the
// registry's services by type. Operations 0..6 answer 1 and nothing else
// does; a keyboard's text never exceeds its maximum; every keyboard goes with
// the registry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiservice.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_keyboard: %s\n", what);
  std::abort();
}

// Gives 0 when the input is used up, so a step cut short still completes with choice 0 for
// whatever it has left to pick.
struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t Next() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int Pick(int count) { return count > 0 ? Next() % count : 0; }
};

// Counts live FuzzKeyboardC objects through their constructor and destructor; it must be back at 0
// once the registry is gone.
int g_alive = 0;

// Refuses the digits, or every key from a byte-chosen one on.
class FuzzKeyboardC : public Keyboard::AbstractC {
 public:
  FuzzKeyboardC(const Keyboard::DataT* d, char from) : AbstractC(d), m_from(from) { ++g_alive; }
  ~FuzzKeyboardC() override { --g_alive; }
  // Odd positions refuse digits, even ones refuse keys from m_from up. The comparison is unsigned,
  // so bytes from 0x80 rank above ASCII instead of below it.
  u8 IsKeyEnabled(char key, u8 position) override {
    if (position & 1) return key < '0' || key > '9';
    return u8(key) < u8(m_from);
  }
  // On failure the first pointer receives the reason, which is static because the caller reads it
  // after the return; on success the third receives the keyboard's own text.
  int ValidateText(char** a, char**, char** c) override {
    static char why[] = "too short";
    if (std::strlen(GetText()) < m_Data.uCharMinNum) {
      *a = why;
      return 0;
    }
    *c = GetText();
    return 1;
  }
  char m_from;
};

class FuzzDataC : public Service::CreateInstanceDataInterfaceC {
 public:
  Keyboard::DataT data{};
  char from = 'z';
};

Service::InterfaceC* Create(const Service::CreateInstanceDataInterfaceC* d) {
  // The cast is unchecked: each Register call that passes Create must also pass a FuzzDataC.
  const auto* f = static_cast<const FuzzDataC*>(d);
  return Service::New<FuzzKeyboardC>(&f->data, f->from);
}

// Up to 39 bytes, less any zeros, which can be longer than the limits of 19 and below drawn for
// the keyboards.
std::string Text(Bytes& b) {
  std::string s;
  const int n = b.Pick(40);
  for (int i = 0; i < n; ++i) {
    const char c = char(b.Next());
    if (c) s += c;
  }
  return s;
}

void Fields(Bytes& b, FenraMessage* m) {
  const int n = b.Pick(6);
  for (int i = 0; i < n; ++i) switch (b.Pick(4)) {
      case 0: m->AddInt(int(b.Next()) | (b.Pick(2) ? 0x100 : 0)); break;
      // The text is a temporary that dies at the end of this statement, so the message needs its
      // own copy.
      case 1: m->AddStringCopy(Text(b).c_str()); break;
      case 2: m->AddBool(b.Next()); break;
      default: m->AddFloat(float(b.Next()) / 7.0f); break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Memory and the default heap are set up once per process, and must be ready before the registry
  // is created below.
  static bool up = [] {
    plat::MemMapInit();
    MemInit(nullptr);
    static MemHeapDef_t def = {"FUZZKBD", 0x41, plat::kMainRamBase + 0x200000, 4u << 20, 16, 10};
    MemInitHeap(&def);
    MemSetDefaultHeap(0x41);
    return true;
  }();
  (void)up;
  Bytes b{data, size > 4096 ? 4096 : size};
  Service::ManagerConcreteC::CreateInstance(u32(b.Pick(12)) + 1);
  Keyboard::USPIAbstractC::CreateInstance();
  static char title[] = "Name";
  static char deflt[] = "Dale Varnum the Younger";
  FuzzDataC kinds[4];
  // Both drawn numbers stay below 20 while the default text has 23 characters, so the default is
  // always longer than the maximum.
  for (int k = 0; k < 4; ++k) {
    kinds[k].data = Keyboard::DataT{title, deflt, u32(b.Pick(20)), u32(b.Pick(4)), Keyboard::CAPITAL_SENTENCE,
                                    Keyboard::ENTRYMODE_EXAMPLE, Keyboard::MODE_OFFLINE};
    kinds[k].from = char(b.Next());
  }
  u32 selected = 0;
  for (int step = 0; step < 300 && b.n; ++step) {
    const u32 id = 29099008u + u32(b.Pick(6)) - 1u;  // around the name keyboards' ids
    switch (b.Pick(5)) {
      case 0: Keyboard::Register(id, Create, &kinds[b.Pick(4)]); break;
      case 1: Keyboard::Unregister(id); break;
      case 2:
        if (Service::ManagerConcreteC* m = Service::ManagerConcreteC::GetInstance()) {
          m->SetCurrentPosition(u8(b.Pick(6)), AccessList::PositionE(b.Pick(6)));
          // A nonzero current id must come with a valid current service, whatever position was
          // just asked for.
          if (!m->IsCurrentServiceValid() && m->GetCurrentServiceID() != 0) Fail("an id without a current node");
          m->GetCurrentService();
        }
        break;
      default: {
        FenraMessage in, out;
        const u16 op = u16(b.Pick(10));
        // About half of the op 0 messages carry a plausible id as their only field, so that
        // keyboards really get selected; the rest get random fields.
        if (op == 0 && b.Pick(2)) {
          selected = id;
          in.AddInt(int(id));
        } else {
          Fields(b, &in);
        }
        // Random op 0 messages count too: selected takes the first field's value, so the text
        // check below looks up the id that was sent.
        if (op == 0 && in.GetNumFields()) selected = u32(in.GetIntField(0));
        const u8 handled = SCOpHandler::HandleFenraMessage(Keyboard::kModuleID, op, &in, &out);
        if (handled != (op <= 6 ? 1 : 0)) Fail("the operation's answer");
        // GetText has to give a string for a field of any kind, while GetStringField must give
        // null for an integer.
        for (u32 i = 0; i < out.GetNumFields(); ++i) {
          if (!out.GetText(i)) Fail("a text read as null");
          if (out.GetFieldType(i) == FENRA_FIELD_INT && out.GetStringField(i)) Fail("a number read as a text");
        }
        // Get may find nothing, since the id may be unregistered or never have been registered;
        // the length check applies only to a keyboard that exists.
        if (Keyboard::AbstractC* k = Keyboard::Get(selected))
          if (std::strlen(k->GetText()) > k->GetKeyboardData()->uCharMaxNum) Fail("a text past its maximum");
        in.Clear();
        out.Clear();
        break;
      }
    }
  }
  // Torn down in the reverse order of creation. The live count is read only after both are gone,
  // because the registry may hold keyboards until then.
  Keyboard::USPIAbstractC::DestroyInstance();
  Service::ManagerConcreteC::DestroyInstance();
  if (g_alive != 0) Fail("a keyboard outlived the registry");
  return 0;
}
