// The conformance movie "tests/msg": every field kind sent by a script to a
// test module's handler (reached through the service layer, as no screen
// has its id) and read back; the trace lines match the checked-in text.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "build_paths.h"
#include "fenramsg_fixture.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiservice.h"
#include "ui/runtime/ivox.h"

namespace fenramsg {
namespace {

std::string Describe(const FenraMessage& in) {
  std::string s;
  for (u32 i = 0; i < in.GetNumFields(); ++i) {
    if (i) s += ",";
    char buf[64];
    switch (in.GetFieldType(i)) {
      case FENRA_FIELD_INT: std::snprintf(buf, sizeof buf, " int %d", in.GetIntField(i)); break;
      case FENRA_FIELD_FLOAT: std::snprintf(buf, sizeof buf, " float %g", double(in.GetFloatField(i))); break;
      case FENRA_FIELD_BOOL: std::snprintf(buf, sizeof buf, " bool %d", int(in.GetBoolField(i))); break;
      default: {
        std::string hex = " text";
        for (const char* c = in.GetText(i); *c; ++c) {
          std::snprintf(buf, sizeof buf, " %02x", unsigned(u8(*c)));
          hex += buf;
        }
        s += hex;
        continue;
      }
    }
    s += buf;
  }
  return s;
}

// Module 2: 1 echoes every field with its kind, 2 answers the field count,
// 3 runs the movie's "inner" exchange before it answers.
bool TestModule(u16 message, const FenraMessage* in, FenraMessage* out) {
  FenraMsg::trace.push_back("game " + std::to_string(message) + ":" + Describe(*in));
  switch (message) {
    case 1:
      for (u32 i = 0; i < in->GetNumFields(); ++i) {
        switch (in->GetFieldType(i)) {
          case FENRA_FIELD_INT: out->AddInt(in->GetIntField(i)); break;
          case FENRA_FIELD_FLOAT: out->AddFloat(in->GetFloatField(i)); break;
          case FENRA_FIELD_BOOL: out->AddBool(in->GetBoolField(i)); break;
          default: out->AddStringCopy(in->GetText(i)); break;
        }
      }
      return true;
    case 2:
      out->AddInt(int(in->GetNumFields()));
      return true;
    case 3:
      out->AddStringCopy("before");
      IvoxCallFunction("_root.inner", nullptr, nullptr, 0);
      out->AddStringCopy(in->GetText(0));
      return true;
  }
  return false;
}

class MsgMovie : public FenraMsg {};

TEST_F(MsgMovie, EveryFieldKindGoesToTheGameAndBack) {
  SampleProject();
  SCOpHandler::RegisterModule(2, TestModule);
  fenra->LoadAnimation("tests/msg", "_level0");
  for (int i = 0; i < 3; ++i) Frame();
  SCOpHandler::UnregisterModule(2);
  std::string got;
  for (const std::string& l : trace) got += l + "\n";
  const std::string path = std::string(VELTRA_SOURCE_DIR) + "/tests/ui/fenramsg/data/msg_trace.txt";
  std::ifstream f(path, std::ios::binary);
  const std::string want((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want) << "expected the text of " << path;
  // Nothing is left in the records between exchanges.
  EXPECT_EQ(FenraExtMessage::s_msgParams.GetNumFields(), 0u);
  EXPECT_EQ(FenraExtMessage::s_msgReturns.GetNumFields(), 0u);
  EXPECT_EQ(FenraExtMessage::s_eState, FENRAEXTMESSAGE_STATE_READY);
}

}  // namespace
}  // namespace fenramsg
