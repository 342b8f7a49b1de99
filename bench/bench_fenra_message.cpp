// One script exchange with the game: "Msg".send of 20 mixed values (integers,
// floats, booleans, texts with an accented letter) reaching a handler that
// reads them all and answers 20 of the same kinds, then "Msg".end reading the
// answers back as members of a script object; against the same exchange
// through a std::vector of std::variant (filled from the same values, read by
// the same kind of handler, answered and read back). Goal: vector / message
// >= 0.3 (the message path costs at most about three times the plain one).
#include <string>
#include <variant>
#include <vector>

#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/matrix/matrix.h"
#include "bench_ratio.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "ui/host/fenra.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {

// Values and names are both made to this count, and the four kinds take turns by i % 4, so each
// kind appears five times.
constexpr int kFields = 20;
int g_sink = 0;

// Reads every field and answers one of the same kind.
void Echo(const FenraMessage& in, FenraMessage* out) {
  // Answers are added in the order the fields are read, so answer i belongs to field i and can
  // later be paired with name i.
  for (u32 i = 0; i < in.GetNumFields(); ++i) switch (in.GetFieldType(i)) {
      case FENRA_FIELD_INT: out->AddInt(in.GetIntField(i) + 1); break;
      case FENRA_FIELD_FLOAT: out->AddFloat(in.GetFloatField(i) * 2.0f); break;
      case FENRA_FIELD_BOOL: out->AddBool(!in.GetBoolField(i)); break;
      default: out->AddStringCopy(in.GetText(i)); break;
    }
}

// The host side of the exchange. SendMessage is the part being measured, and it ignores the
// message id; the other calls do nothing or return null.
class BenchInterface final : public FenraInterface {
 public:
  void SendMessage(u32, const FenraMessage& in, FenraMessage* out) override { Echo(in, out); }
  const char* GetExternVariable(const char*) override { return nullptr; }
  void SetExternVariable(const char*, const char*) override {}
  void SendCommand(const char*, const char*) override {}
  char* LoadVariables(const char*) override { return nullptr; }
  void CustomRender(const IvoxCXForm&, const char*, const char*, const char*, f32, f32, f32, f32) override {}
  // Smaller blocks get larger pools: a size of 32 gives 1024, 48 gives 256 and 100 gives 64.
  int GetPoolSize(int blockSize) override { return blockSize <= 32 ? 1024 : blockSize <= 64 ? 256 : 64; }
};

Fenra* g_fenra = nullptr;
BenchInterface g_itf;
IvoxExtObject* g_msg = nullptr;
std::vector<IvoxValue*> g_args, g_names;

const char* const kTexts[] = {"Dale Varnum", "caf\xC3\xA9", "Thunder Valley", "#42"};

// Starts the layers from the bottom up: memory, matrices, font, files and resources, then the UI
// host. g_fenra marks the work as done, so repeated calls from the benchmark library return at
// once.
bool Up() {
  if (g_fenra) return true;
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0xC00000u, 32, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  MemInit(&parms);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  MatInit(3);
  // The first stack id past the reserved ones, made current on the next line.
  MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  const FontInitParms_t fp = {4, 1, MEM_HEAP_MAIN, 640, 448};
  FontInit(&fp);
  std::string root = "/tmp/bench_msg_XXXXXX";
  // mkdtemp replaces the X's in place and creates a new, empty directory, which becomes the disc
  // root.
  root = mkdtemp(root.data());
  PlatDvdSetRoot(root.c_str());
  // The device and the list are static because the file layer is given pointers to them, and they
  // must outlive this function.
  static FilevDevice_t device = {{FILE_DEVICE_CD}, {""}, 1};
  static FilevDeviceList_t list = {{&device}, 1};
  FileSetDeviceList(&list);
  FileSetDefaultDevice(0);
  FileInitParmT p{};
  p.uMaxFiles = p.uMaxOpenFiles = 8;
  FileInit(&p);
  ResInit(16);
  g_fenra = new Fenra();
  g_fenra->Init(&g_itf);
  // A second "Msg" in place of the one Init registered, kept at hand.
  g_msg = new FenraExtMessage(3);
  IvoxRegisterExtension(g_msg);
  // Builds the arguments and names once, outside the timing. Indexes 4 to 7 give 28, 5.5, false
  // and "#42"; BM_VectorVariant20 uses the same formulas, so a change here must be made there too.
  for (int i = 0; i < kFields; ++i) {
    IvoxValue* v;
    switch (i % 4) {
      case 0: v = IvoxInteger::Create(i * 7); break;
      case 1: v = IvoxFloat::Create(0.5f + float(i)); break;
      case 2: v = IvoxBoolean::Create(i & 1); break;
      default: v = IvoxString::Create(kTexts[i % 4]); break;
    }
    // The arguments and names are used again in every iteration, so each holds a reference of its
    // own to outlast the ReleaseValues call at the end of each exchange.
    v->AddRef();
    g_args.push_back(v);
    IvoxValue* n = IvoxString::Create(("field" + std::to_string(i)).c_str());
    n->AddRef();
    g_names.push_back(n);
  }
  return true;
}

// Calls a method of g_msg the way a script would. Arguments are pushed last first, so the first
// one ends on top: for {2, 1} the 1 goes in before the 2. The result is taken off the stack
// without adding a reference, so it should be used before the values are next released.
IvoxValue* Call(IvoxNativeFunction* method, const std::vector<IvoxValue*>& args) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // The test comes before the decrement takes effect, so the unsigned index stops at 0 and an
  // empty list pushes nothing.
  for (size_t i = args.size(); i-- > 0;) in.push(args[i]);
  in.callFunction(g_msg, method, int(args.size()));
  IvoxValue* r = in.top();
  in.pop();
  return r;
}

void BM_MsgSendEnd20(benchmark::State& state) {
  if (!Up()) {
    state.SkipWithError("the UI layer did not start");
    return;
  }
  static const std::vector<IvoxValue*> kNone;
  const std::vector<IvoxValue*> startArgs = {IvoxInteger::Create(2), IvoxInteger::Create(1)};
  // Same reason as for g_args: the two values must survive every round, and the references are
  // given back after the loop.
  for (IvoxValue* v : startArgs) v->AddRef();
  for (auto _ : state) {
    // The order matters: start opens the message, send hands it to Echo, and end reads the answers
    // under the names in g_names.
    Call(FenraExtMessage::psMethod_start, startArgs);
    Call(FenraExtMessage::psMethod_send, g_args);
    IvoxValue* o = Call(FenraExtMessage::psMethod_end, g_names);
    benchmark::DoNotOptimize(o);
    // The frame's end: values the exchange made are released.
    if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
  }
  for (IvoxValue* v : startArgs) v->Release();
}
BENCHMARK(BM_MsgSendEnd20);

using Field = std::variant<int, float, bool, std::string>;

// The plain counterpart: copy the values, answer each by its kind, then pair the answers with
// names. The values and names are made before the loop, as on the script side.
void BM_VectorVariant20(benchmark::State& state) {
  std::vector<Field> values;
  for (int i = 0; i < kFields; ++i) switch (i % 4) {
      case 0: values.emplace_back(i * 7); break;
      case 1: values.emplace_back(0.5f + float(i)); break;
      // The cast matters: without it the expression is an int and the variant would hold the wrong
      // kind.
      case 2: values.emplace_back(bool(i & 1)); break;
      default: values.emplace_back(std::string(kTexts[i % 4])); break;
    }
  std::vector<std::string> names;
  for (int i = 0; i < kFields; ++i) names.push_back("field" + std::to_string(i));
  for (auto _ : state) {
    // The copy is inside the loop on purpose, as it stands for filling the message with its 20
    // values.
    std::vector<Field> request(values.begin(), values.end());
    std::vector<Field> answer;
    for (const Field& f : request) {
      // get_if gives null when the variant holds another kind, so the chain falls through to the
      // string case.
      if (const int* n = std::get_if<int>(&f)) answer.emplace_back(*n + 1);
      else if (const float* x = std::get_if<float>(&f)) answer.emplace_back(*x * 2.0f);
      else if (const bool* b = std::get_if<bool>(&f)) answer.emplace_back(!*b);
      else answer.emplace_back(std::get<std::string>(f));
    }
    std::vector<std::pair<std::string, Field>> read;
    for (int i = 0; i < kFields; ++i) read.emplace_back(names[size_t(i)], answer[size_t(i)]);
    benchmark::DoNotOptimize(read);
    g_sink += int(read.size());
  }
}
BENCHMARK(BM_VectorVariant20);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double msg = reporter.Best("BM_MsgSendEnd20");
  const double vec = reporter.Best("BM_VectorVariant20");
  // Both times must be positive, which also keeps the division valid. With 3 us for the vector and
  // 10 us for the message the result is 0.300, just at the goal.
  if (msg > 0 && vec > 0)
    std::printf("\nvector of variants / script message, 20 mixed fields each way: %.3f (goal >= 0.3)\n", vec / msg);
  benchmark::Shutdown();
  return 0;
}
