// Audio-core registry: resolution, keys and stale handles, function calls,
// class instances with their references, global variables.
#include <sanitizer/asan_interface.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndlib.h"
#include "platform/memmap.h"
#include "vormdesc/vormdesc.h"

namespace {

// Low memory for descriptors, clients and instances: a stretch of main RAM
// no heap uses in this binary.
struct Low {
  // Next free byte. Single blocks are not handed back; only Reset rewinds the pointer, so whatever
  // was taken lasts until the next test's SetUp.
  u8* next = nullptr;
  void Reset() {
    plat::MemMapInit();
    next = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x00F00000));
  }
  // No constructor runs: the block is only filled with zero bytes, so links and counts in a client
  // start out empty. T has to be a type for which that is a usable state.
  template <class T>
  T* New() {
    T* p = reinterpret_cast<T*>(Take(sizeof(T)));
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
  }
  u8* Take(size_t n) {
    u8* p = next;
    // Rounded up to a multiple of 16, so taking 20 bytes moves the pointer by 32 and each block
    // starts with the alignment of the one before.
    next += (n + 15) & ~size_t(15);
    // Raw console RAM, no heap's block: a heap an earlier test left there
    // may have poisoned it.
    ASAN_UNPOISON_MEMORY_REGION(p, n);
    return p;
  }
  u8* Copy(const std::vector<u8>& b) {
    u8* p = Take(b.size());
    std::memcpy(p, b.data(), b.size());
    return p;
  }
} g_low;

// Counts live instances instead of recycling memory: Free lowers the count and leaves the bytes in
// g_low. SetUp does not reset live or fail, so a test that changes them has to bring them back to
// 0 and false.
struct TestAllocator : Kiv::Allocator::IAllocator {
  int live = 0;
  bool fail = false;
  void* Alloc(u32 size, Kiv::TagValuePair& tag) override {
    // One test for three fields: the OR is zero only if tag, value and extra are all zero.
    EXPECT_EQ(tag.tag | tag.value | tag.extra, 0u);
    // Fails before counting, so live holds only blocks that were really handed out.
    if (fail) return nullptr;
    ++live;
    return g_low.Take(size);
  }
  void Free(void*, u32 size) override {
    EXPECT_EQ(size, 0u);
    --live;
  }
  void AddRef() override {}
  void Release() override {}
} g_alloc;

// Every callback appends one number that tells who ran and with what. FnA gives user * 100 plus
// the value (user 3 with 5 logs 305, a null parameter adds 0), Ctor 1000 + user, Dtor 2000 + user,
// Global user * 1000 plus the value.
std::vector<int> g_log;
void FnA(Vorm::Parameter p, u32 user) { g_log.push_back(int(user) * 100 + (p ? *static_cast<int*>(p) : 0)); }
void Ctor(Vorm::Class* c, Vorm::Parameter, u32 user) {
  g_log.push_back(1000 + int(user));
  if (user == 2) {  // the implementer keeps a reference through its destructor client
    auto* d = g_low.New<Vorm::ClassDestructorClient>();
    d->callback = 3;
    d->user = 9;
    c->SubscribeDestructorFast(d);
  }
}
void Dtor(Vorm::Class*, u32 user) { g_log.push_back(2000 + int(user)); }
void Global(Vorm::Parameter p, u32 user) { g_log.push_back(int(user) * 1000 + int(*static_cast<u32*>(p))); }

// The first number is the id that clients put in their callback field. Each row fills only the
// column of its own kind; Global has the signature of a plain function and shares that column with
// FnA.
const Vorm::CallbackDecl kCallbacks[] = {
    {1, FnA, nullptr, nullptr},
    {2, nullptr, Ctor, nullptr},
    {3, nullptr, nullptr, Dtor},
    {4, Global, nullptr, nullptr},
};
VORM_DECLARE_CALLBACKS(kCallbacks);

class VormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_low.Reset();
    g_log.clear();
    Vorm::System::Init();
    Vorm::System::SetAllocator(&g_alloc);
    // Stamps restart from a known value, so the keys a test sees do not depend on the tests run
    // before it.
    Vorm::gUniqueKeyId = 0;
  }
  void TearDown() override {
    // Only descriptors still listed are taken out. A test that unsubscribes by itself clears the
    // list, or its descriptor would be unsubscribed twice.
    for (u8* d : subscribed_) Vorm::System::Unsubscribe(d);
    Vorm::System::Restore();
  }
  u8* Subscribe(s16 system, const std::vector<vormdesc::Item>& f, const std::vector<vormdesc::Item>& c = {},
                const std::vector<vormdesc::Item>& g = {}) {
    // The built bytes are copied into low memory because the registry goes on using the descriptor
    // after the vector is gone.
    u8* d = g_low.Copy(vormdesc::Build(system, f, c, g));
    EXPECT_EQ(Vorm::System::Subscribe(d), 0);
    subscribed_.push_back(d);
    return d;
  }
  Vorm::FunctionClient* Client(u32 callback, u32 user) {
    auto* c = g_low.New<Vorm::FunctionClient>();
    c->callback = callback;
    c->user = user;
    return c;
  }
  std::vector<u8*> subscribed_;
};

TEST_F(VormTest, AMatchingSystemWinsThenTheNewest) {
  // The system asked for is published first, making it the oldest. The newest-first rule alone
  // would pick 0x0003, so only a real system match can lead h here.
  Subscribe(0x13A1, {{"Tick", 7}});
  Subscribe(0x0002, {{"Tick", 7}});
  Subscribe(0x0003, {{"Tick", 7}});
  Vorm::FunctionHandle h{};
  Vorm::FunctionHandle* hp = &h;
  ASSERT_EQ(hp->Set({"Tick", 0x13A1, 7}), 0);
  Vorm::System::Lock();
  Vorm::Function::SubscribeFast(h, Client(1, 1));
  Vorm::FunctionHandle other{};
  ASSERT_EQ(other.SetFast({"Tick", 0x0999, 7}), 0);  // no such system: any publisher, newest first
  Vorm::Function::SubscribeFast(other, Client(1, 3));
  int v = 5;
  EXPECT_EQ(Vorm::Function::CallFast(h, &v), 0);
  EXPECT_EQ(Vorm::Function::CallFast(other, &v), 0);
  // Each handle reaches its own client list: 1 * 100 + 5, then 3 * 100 + 5. Had both resolved to
  // one entry, each call would have logged two numbers.
  EXPECT_EQ(g_log, (std::vector<int>{105, 305}));
  // Falling back to any publisher still needs the same number and the same letter case.
  Vorm::FunctionHandle missing{};
  EXPECT_EQ(missing.SetFast({"Tick", 0x13A1, 8}), Vorm::kNotFound);
  EXPECT_EQ(missing.SetFast({"tick", 0x13A1, 7}), Vorm::kNotFound);
  EXPECT_EQ(missing.Valid(), Vorm::kMissing);  // zero-filled: no entry
  Vorm::System::Unlock();
}

TEST_F(VormTest, StampsRunToThirtyTwoThousandSevenHundredSixtySevenThenOne) {
  // Three items are stamped in order: B gets 32767 and C wraps to 1, passing over 0. A key holds
  // the item's number in its upper half and the stamp in its lower half, so C's key is (3 << 16) |
  // 1 = 196609.
  Vorm::gUniqueKeyId = 32765;
  Subscribe(1, {{"A", 1}, {"B", 2}, {"C", 3}});
  Vorm::FunctionHandle h{};
  ASSERT_EQ(h.SetFast({"B", 1, 2}), 0);
  EXPECT_EQ(h.key, (2 << 16) | 32767);
  ASSERT_EQ(h.SetFast({"C", 1, 3}), 0);
  EXPECT_EQ(h.key, (3 << 16) | 1);
}

TEST_F(VormTest, HandlesIntoUnsubscribedSystemsAreStaleAndNeverRead) {
  u8* d = Subscribe(1, {{"F", 1}}, {{"K", 2}});
  Vorm::FunctionHandle f{};
  Vorm::ClassHandle k;
  EXPECT_EQ(k.Valid(), Vorm::kStale);  // unresolved
  ASSERT_EQ(f.SetFast({"F", 1, 1}), 0);
  ASSERT_EQ(k.SetFast({"K", 1, 2}), 0);
  EXPECT_EQ(Vorm::Function::CallFast(f, nullptr), Vorm::kNoSubscriber);
  EXPECT_EQ(g_log.size(), 0u);
  Vorm::System::Unsubscribe(d);
  subscribed_.clear();
  // Freed and overwritten, as a restart does: the handles must not read it.
  std::memset(d, 0x5A, 64);
  EXPECT_EQ(f.Valid(), Vorm::kStale);
  // Once found stale, the handle holds no pointer and its key is the stale code itself.
  EXPECT_EQ(f.entry.get(), nullptr);
  EXPECT_EQ(f.key, Vorm::kStale);
  // A non-null start value shows that a failed create clears the output.
  Vorm::Class* inst = reinterpret_cast<Vorm::Class*>(1);
  EXPECT_EQ(Vorm::Class::CreateInstanceFast(k, nullptr, &inst), Vorm::kStale);
  EXPECT_EQ(inst, nullptr);
}

TEST_F(VormTest, ADescriptorIsSubscribedOnce) {
  u8* d = Subscribe(1, {{"F", 1}});
  EXPECT_EQ(Vorm::System::Subscribe(d), Vorm::kMissing);
  Vorm::FunctionHandle h{};
  EXPECT_EQ(h.SetFast({"F", 1, 1}), 0);
  Vorm::System::Unsubscribe(d);
  subscribed_.clear();
  // Looking for a name that is not there walks the whole list, so a descriptor linked to itself by
  // the second Subscribe would keep this search from ending.
  EXPECT_EQ(h.SetFast({"G", 1, 1}), Vorm::kNotFound);  // the list is empty, not a loop
}

TEST_F(VormTest, InstancesLiveUntilTheirLastReference) {
  Subscribe(0x13A1, {}, {{"EngineEvent_AICar", 4}});
  Vorm::ClassHandle k;
  ASSERT_EQ(k.Set({"EngineEvent_AICar", 0x13A1, 4}), 0);
  Vorm::Class* c = nullptr;
  ASSERT_EQ(Vorm::Class::CreateInstance(k, nullptr, &c), 0);
  s32 refs = 0;
  c->GetRefCount(&refs);
  EXPECT_EQ(refs, 1);
  EXPECT_EQ(c->Release(), 0);  // no destructor client: freed at once
  EXPECT_EQ(g_alloc.live, 0);

  auto* ctor = g_low.New<Vorm::ClassConstructorClient>();
  // Callback 2 with user 2 makes Ctor log 1002 and subscribe a destructor client, which adds a
  // reference of its own.
  ctor->callback = 2;
  ctor->user = 2;
  Vorm::System::Lock();
  ASSERT_EQ(Vorm::Class::SubscribeConstructorFast(k, ctor), 0);
  int member = 4;
  ASSERT_EQ(Vorm::Class::CreateInstanceFast(k, &member, &c), 0);
  auto* md = Client(1, 7);
  // The count runs 1 at creation, 2 with the destructor client, 3 with this member-data client,
  // then 2 after DecRef and 1 after ReleaseFast.
  c->SubscribeMemberDataFast(md);
  c->DecRef();  // as the compatibility layer does
  c->SetMemberDataFast(&member);
  EXPECT_EQ(g_log, (std::vector<int>{1002, 704}));
  c->ReleaseFast();  // the destructor client's reference keeps it
  EXPECT_EQ(g_alloc.live, 1);
  c->GetRefCount(&refs);
  EXPECT_EQ(refs, 1);
  auto* dtor = c->destructorClients.get();
  // Unsubscribing drops the last reference and frees the instance, so c must not be used until it
  // is assigned again.
  c->UnsubscribeDestructorFast(dtor);
  EXPECT_EQ(g_alloc.live, 0);
  g_alloc.fail = true;
  EXPECT_EQ(Vorm::Class::CreateInstanceFast(k, nullptr, &c), Vorm::kNoMemory);
  g_alloc.fail = false;
  Vorm::System::Unlock();
  Kiv::Allocator::IAllocator* a = nullptr;
  Vorm::System::SetAllocator(nullptr);
  EXPECT_EQ(Vorm::System::GetAllocator(&a), Vorm::kMissing);
  EXPECT_EQ(a, nullptr);
}

TEST_F(VormTest, GlobalVariablesTellChangesOnly) {
  Subscribe(1, {}, {}, {{"Volume", 3, 80}});
  Vorm::GlobalVariableHandle g;
  Vorm::System::Lock();
  ASSERT_EQ(g.SetFast({"Volume", 1, 3}), 0);
  ASSERT_EQ(Vorm::GlobalVariable::SubscribeFast(g, Client(4, 1)), 0);
  u32 v = 80;
  Vorm::GlobalVariable::SetFast(g, &v);
  v = 90;
  Vorm::GlobalVariable::SetFast(g, &v);
  Vorm::System::Unlock();
  // Subscribing, setting 80 and setting 90 make only two calls: 1 * 1000 + 80 and 1 * 1000 + 90.
  // Setting the value already held must not add a second 1080.
  EXPECT_EQ(g_log, (std::vector<int>{1080, 1090}));
}

TEST_F(VormTest, ClientsUnlinkFromAnywhere) {
  Subscribe(1, {{"F", 1}});
  Vorm::FunctionHandle h{};
  ASSERT_EQ(h.SetFast({"F", 1, 1}), 0);
  Vorm::FunctionClient* c[3] = {Client(1, 1), Client(1, 2), Client(1, 3)};
  for (auto* x : c) Vorm::Function::SubscribeFast(h, x);
  // Clients are put in at the front, so the list is 3, 2, 1. The removals take the middle, then
  // the head, then the one that is left.
  Vorm::Function::UnsubscribeFast(h, c[1]);
  Vorm::Function::CallFast(h, nullptr);
  EXPECT_EQ(g_log, (std::vector<int>{300, 100}));  // newest first
  Vorm::Function::UnsubscribeFast(h, c[2]);
  Vorm::Function::UnsubscribeFast(h, c[0]);
  EXPECT_EQ(Vorm::Function::CallFast(h, nullptr), Vorm::kNoSubscriber);
}

}  // namespace
