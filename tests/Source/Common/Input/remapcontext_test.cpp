// Remap entries and input contexts.
#include <cstring>
#include <vector>

#include "input_fixture.h"

namespace {

struct Sent {
  u32 channel, message;
  f32 value;
};
std::vector<Sent> g_sent;
// The message function is handed over as an integer address, so it must be a plain function and
// needs a global to store what it receives.
void Record(u32 channel, u32 message, f32 value) { g_sent.push_back({channel, message, value}); }

class RemapContextTest : public InputEngineTest {
 protected:
  void SetUp() override {
    InputEngineTest::SetUp();
    StartManager();
    // Five channels of 43 slots with four codes per entry. ConInit gets the same channel and slot
    // counts.
    ASSERT_EQ(RemapInit(5, 43, 4), 0u);
    ASSERT_EQ(ConInit(5, 43), 0u);
    std::memset(data, 0, sizeof data);
    g_sent.clear();
  }
  void TearDown() override {
    // Shuts down in the reverse order of SetUp; the base class stops the peripheral manager last.
    ConShutdown();
    RemapShutdown();
    InputEngineTest::TearDown();
  }
  // Buttons follow the 16 axis bytes, lowest bit first: button 6 is bit 6 of byte 16, button 12
  // would be bit 4 of byte 17.
  void Button(u32 b, bool on) {
    u8& byte = data[16 + b / 8];
    byte = u8(on ? byte | (1u << (b % 8)) : byte & ~(1u << (b % 8)));
  }
  // Overwrites slot 0 of channel 0 and evaluates it at once. Takes at most four codes, the size of
  // e; unused ones stay zero.
  f32 Eval(std::initializer_list<u16> codes) {
    RemapEntryT e[4] = {};
    int i = 0;
    for (u16 c : codes) e[i++] = c;
    EXPECT_EQ(RemapSetupEntries(0, 0, 1, e), 0u);
    return RemapCheckEntry(0, 0, data);
  }
  u8 data[20];  // 16 axes, 2 button bytes, padding
};

TEST_F(RemapContextTest, RemapEntries) {
  // Button 6 and not button 4.
  struct Case {
    bool b6, b4;
    f32 want;
  } andNot[] = {{true, false, 1.0f}, {true, true, 0.0f}, {false, false, 0.0f}, {false, true, 0.0f}};
  for (const Case& c : andNot) {
    Button(6, c.b6);
    Button(4, c.b4);
    // The low byte picks the button and 0x0100 inverts it. The codes of an entry multiply, so the
    // result is 1 only with 6 down and 4 up.
    EXPECT_EQ(Eval({0x8006, 0x8104}), c.want);
  }
  // "Either": first alone, second alone, both multiply, neither is 0.
  struct Either {
    s8 a, b;
    f32 want;
  } either[] = {{127, 0, 1.0f}, {0, -127, -1.0f}, {127, -127, -1.0f}, {0, 0, 0.0f}};
  for (const Either& c : either) {
    data[0] = u8(c.a);
    data[1] = u8(c.b);
    // With plain multiplication an axis at rest would force 0. REMAP_EITHER lets the other axis
    // through alone, and both together still multiply: 1 * -1 = -1.
    EXPECT_FLOAT_EQ(Eval({0xC000, 0xC001 | REMAP_EITHER}), c.want) << int(c.a) << " " << int(c.b);
  }
  // Axis scalings and modifiers.
  data[2] = u8(s8(-128));
  // 0xC000 codes divide by 127, so -128 goes slightly past -1. 0xA000 codes map the whole range
  // -128 to 127 onto 0 to 1.
  EXPECT_NEAR(Eval({0xC002}), -1.0079f, 1e-4f);
  EXPECT_NEAR(Eval({0xA002}), 0.0f, 1e-6f);
  data[2] = 127;
  EXPECT_NEAR(Eval({0xA002}), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Eval({0xC202}), -1.0f);
  EXPECT_FLOAT_EQ(Eval({0xC802}), 0.0f);
  EXPECT_FLOAT_EQ(Eval({0xC402}), 1.0f);
  EXPECT_FLOAT_EQ(Eval({0}), 0.0f);
  // Out of range.
  EXPECT_EQ(RemapCheckEntry(5, 0, data), 0.0f);
  // Slots 42 and 43 are asked for but 42 is the last, and the range error comes back despite the
  // null entry pointer.
  EXPECT_EQ(RemapSetupEntries(0, 42, 2, nullptr), PER_ERR_REMAP_RANGE);
  RemapEntryT one[4] = {0x8000};
  EXPECT_EQ(RemapSetupEntries(0, 0, 0, one), PER_ERR_REMAP_RANGE);
}

ConElement_t Entry(u32 msg, u16 flags, u16 slot, f32 dead = 0.0f) { return {msg, flags, slot, dead, 1.0f, 0.0f}; }

TEST_F(RemapContextTest, DeadZoneAndSendRules) {
  // Static because the channel keeps the table's address, not a copy. The CON_END element closes
  // the list.
  static ConElement_t ctx[] = {Entry(1, 0x02, 0, 0.3f), {0, CON_END, 0, 0, 1, 0}};
  ASSERT_EQ(ConSetChannelInfo(0, CON_INFO_CONTEXT, reinterpret_cast<uintptr_t>(ctx)), 0u);
  ConSetChannelInfo(0, CON_INFO_MSGFUNC, reinterpret_cast<uintptr_t>(&Record));
  ConSetChannelInfo(0, CON_INFO_STATE, 1);
  // Writes the channel's current values directly, so no device or remapping is involved.
  f32* cur = const_cast<f32*>(ConGetChannelData(0));
  // Beyond the dead zone the rest is stretched to full range: (0.65 - 0.3) / 0.7 = 0.5. A value of
  // 0.3 is still inside. 0.999 would give 0.9986, yet exactly 1 is expected, so values near the
  // end snap to it.
  struct Case {
    f32 in;
    bool sent;
    f32 out;
  } cases[] = {{0.3f, false, 0.0f}, {0.65f, true, 0.5f}, {0.999f, true, 1.0f}, {-0.65f, true, -0.5f}};
  for (const Case& c : cases) {
    g_sent.clear();
    cur[0] = c.in;
    ConProcessChannel(0);
    ASSERT_EQ(g_sent.size(), c.sent ? 1u : 0u) << c.in;
    if (c.sent) {
      EXPECT_NEAR(g_sent[0].value, c.out, 1e-5f) << c.in;
    }
  }
}

TEST_F(RemapContextTest, OnChangeEntriesSendOnce) {
  static ConElement_t ctx[] = {Entry(10, 0x0B, 0), Entry(20, 0x0C, 1), {0, CON_END, 0, 0, 1, 0}};
  ConSetChannelInfo(1, CON_INFO_CONTEXT, reinterpret_cast<uintptr_t>(ctx));
  ConSetChannelInfo(1, CON_INFO_MSGFUNC, reinterpret_cast<uintptr_t>(&Record));
  ConSetChannelInfo(1, CON_INFO_STATE, 1);
  f32* cur = const_cast<f32*>(ConGetChannelData(1));
  // The previous frame's 43 values lie directly behind the current ones.
  f32* prev = cur + 43;
  // Slot 0 goes down, is held, is released; slot 1 moves then rests.
  const f32 slot0[] = {1, 1, 0, 0};
  const f32 slot1[] = {0.5f, 0.5f, 0.0f, 0.0f};
  // Message 10 goes out when slot 0 rises from 0, not on release; message 20 when slot 1 falls
  // back to 0, not when it rises.
  std::vector<std::vector<u32>> want = {{10}, {}, {20}, {}};
  for (int f = 0; f < 4; ++f) {
    g_sent.clear();
    // Must come before the new values are written, or a held slot would look changed again.
    std::memcpy(prev, cur, 43 * sizeof(f32));
    cur[0] = slot0[f];
    cur[1] = slot1[f];
    ConProcessChannel(1);
    std::vector<u32> got;
    for (const Sent& s : g_sent) got.push_back(s.message);
    EXPECT_EQ(got, want[f]) << "frame " << f;
  }
}

TEST_F(RemapContextTest, ChannelSettings) {
  ConSetChannelInfo(2, CON_INFO_LOCKED, 1);
  static ConElement_t ctx[] = {{0, CON_END, 0, 0, 1, 0}};
  ASSERT_EQ(ConSetChannelInfo(CON_ALL_CHANNELS, CON_INFO_CONTEXT, reinterpret_cast<uintptr_t>(ctx)), 0u);
  EXPECT_EQ(ConGetChannelInfo(1, CON_INFO_CONTEXT), reinterpret_cast<uintptr_t>(ctx));
  EXPECT_EQ(ConGetChannelInfo(2, CON_INFO_CONTEXT), 0u) << "locked channels are skipped";
  EXPECT_EQ(ConGetChannelInfo(0, CON_INFO_DEVICE), 0xFFFFFFFFu);
  EXPECT_EQ(ConSetChannelInfo(7, CON_INFO_STATE, 1), CON_ERR_ARG);
  EXPECT_EQ(ConSetChannelInfo(0, 9, 1), CON_ERR_ARG);
  // The getter has no error code, so an unknown item reads as 0.
  EXPECT_EQ(ConGetChannelInfo(0, 9), 0u);
  // A channel with entries but no message function sends nothing (and does not crash).
  static ConElement_t live[] = {Entry(5, 0x02, 0), {0, CON_END, 0, 0, 1, 0}};
  ConSetChannelInfo(3, CON_INFO_CONTEXT, reinterpret_cast<uintptr_t>(live));
  ConSetChannelInfo(3, CON_INFO_STATE, 1);
  const_cast<f32*>(ConGetChannelData(3))[0] = 1.0f;
  EXPECT_EQ(ConProcessChannel(3), 0u);
}

}  // namespace
