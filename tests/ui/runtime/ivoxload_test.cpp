// Movie images: loading, resolve, link and unresolve on the recording host,
// the stream walker's edge cases, and the validator's refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/byteorder.h"
#include "runtime_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/StringPool.h"
#include "vmvc/vmvc.h"

using namespace ivoximg;

namespace {

// A compile failure is recorded as a non-fatal expectation and the image is returned anyway, so
// the test goes on with whatever the compiler left in it.
vmvc::Image Compile(const std::string& scene) {
  vmvc::Image img;
  std::string error;
  EXPECT_TRUE(vmvc::Compile(scene, &img, &error)) << error;
  return img;
}

// Offsets inside a stored image.
struct Layout {
  // Held by reference: the image must outlive the Layout, and a word patched through Put is seen
  // by the next read.
  const vmvc::Image& img;
  // Words in a stored image are big-endian, and offsets count from the start of the movie block.
  u32 At(u32 off) const { return plat::be32(&img.movie[off]); }
  // The root's offset is kept in the constants block, while the record it names is in the movie
  // block.
  u32 Root() const { return plat::be32(&img.constants[kConstRoot]); }
  // Two hops: the root names a table of 4-byte entries, and entry i holds the offset of character
  // i's record. Char(2) therefore reads the word 8 bytes into the table.
  u32 Char(u32 i) const { return At(At(Root() + kRootCharTable) + 4 * i); }
  // Control k of frame f of the movie at `movie`.
  u32 Control(u32 movie, u32 f, u32 k) const { return At(At(At(movie + kMovieFrames) + f * kFrameSize + 4) + 4 * k); }
  // Only meaningful when frame 0 begins with an actions control, because the stream field is read
  // from control 0 without looking at its kind. Scenes used with it must keep their actions first.
  u32 FirstStream() const { return At(Control(Root() + kMovie, 0, 0) + kCtlStream); }
};
// Patches a stored image in its own byte order, so it has to run before the image is handed to the
// host.
void Put(vmvc::Image& img, u32 off, u32 v) { plat::put_be32(&img.movie[off], v); }

// The raw pointer holds no reference of its own; it is good only while the loader or another
// holder keeps the record.
IvoxFile* FileOf(const char* name) { return gpLoader->findFile(KivStringC(name)).Get(); }
// A name the loader has no record of gives 0 instead of a null dereference.
int StateOf(const char* name) {
  IvoxFile* f = FileOf(name);
  return f ? f->state : 0;
}
// Drops the pointer that Load returns, so the test itself does not keep the record alive at
// shutdown.
void Request(const char* name) { gpLoader->Load(KivStringC(name)); }

class IvoxMovies : public RuntimeTest {
 protected:
  void Add(const char* name, const std::string& scene) {
    const vmvc::Image img = Compile(scene);
    host->AddMovie(name, img.movie, img.constants);
  }
  // The position in SampleScenes decides which scene gets which name. The hud scene imports from
  // "tests/menu" by that text, so the pairing cannot be shuffled.
  void AddSamples() {
    Add("tests/menu", vmvc::SampleScenes()[0]);
    Add("tests/opcodes", vmvc::SampleScenes()[1]);
    Add("tests/hud", vmvc::SampleScenes()[2]);
  }
};

// ---------------------------------------------------------------------------
// Round trip
// ---------------------------------------------------------------------------
TEST_F(IvoxMovies, EveryCompiledMovieResolvesLinksAndUnresolvesToItsBytes) {
  AddSamples();
  host->nextHandle = 0x100;  // handles the image must give back as indexes
  // The menu is never requested here; its record comes from the hud's import. That is why two
  // updates follow: the first resolves the hud and requests the menu, the second lets both link.
  Request("tests/hud");
  Request("tests/opcodes");
  IvoxUpdate(16);
  IvoxUpdate(16);
  EXPECT_EQ(StateOf("tests/menu"), IvoxFile_Linked);
  EXPECT_EQ(StateOf("tests/hud"), IvoxFile_Linked);
  EXPECT_EQ(StateOf("tests/opcodes"), IvoxFile_Linked);
  // The streamed message is evaluated only when the expectation fails, so [0] is not reached on an
  // empty list.
  EXPECT_TRUE(host->Calls("DebugPrint").empty()) << host->Calls("DebugPrint")[0];

  // The hud's button holds the menu's exported button; its missing import is 0.
  auto* hud = static_cast<IvoxCharacter*>(FileOf("tests/hud")->root);
  auto* menu = static_cast<IvoxCharacter*>(FileOf("tests/menu")->root);
  // Table entries are 4 bytes, so +4 is character 1, +8 character 2 and +16 character 4. After
  // linking they hold addresses, which is why entries of two different files can be compared
  // directly.
  const u8* hudTable = hud->Pointer(kRootCharTable);
  const u8* menuTable = menu->Pointer(kRootCharTable);
  EXPECT_EQ(W(hudTable + 4), W(menuTable + 4 * 12)) << "MenuItem is the menu's character 12";
  EXPECT_EQ(W(hudTable + 8), 0u);
  // Character 4 is the hud's own button. Its record named the import by index, and linking must
  // have replaced that index with the same address that the import's table slot holds.
  auto* wrap = IvoxCharacter::At(W(hudTable + 16));
  EXPECT_EQ(W(wrap->Pointer(kButtonRecords) + kButtonRecordChar), W(menuTable + 4 * 12));
  EXPECT_EQ(hud->Root(), hud);
  EXPECT_EQ(IvoxCharacter::At(W(menuTable + 4))->Root(), menu);
  EXPECT_EQ(menu->Labels()->Count(), 1);
  EXPECT_EQ(IvoxCharacter::At(W(menuTable + 4 * 13))->Labels()->Count(), 1);  // the blink sprite

  IvoxShutdown(0);
  // Three images come back although two were requested: the menu, loaded for the import, is
  // returned as well.
  ASSERT_EQ(host->returned.size(), 3u);
  for (const auto& r : host->returned) EXPECT_TRUE(r.restored) << r.name;
  EXPECT_TRUE(host->faults.empty());
}

TEST_F(IvoxMovies, AFileWithoutImportsCompletedInsideTheRequestLinksInOnePass) {
  AddSamples();
  Request("tests/menu");
  IvoxUpdate(16);
  EXPECT_EQ(StateOf("tests/menu"), IvoxFile_Linked);
  // One call each for the load and the texture shows that linking in the same pass repeats no host
  // work.
  EXPECT_EQ(host->Calls("LoadAnimation").size(), 1u);
  // A sound no export names loads with a null name; exported, with its name.
  EXPECT_EQ(host->Calls("LoadSound"), std::vector<std::string>{"LoadSound 9 \"Click\""});
  EXPECT_EQ(host->Calls("BindTexture").size(), 1u);
}

TEST_F(IvoxMovies, AnImportedFileIsRequestedByTheImportAndBothLinkInTheNextUpdate) {
  AddSamples();
  Request("tests/hud");
  IvoxUpdate(16);
  EXPECT_EQ(StateOf("tests/hud"), IvoxFile_Resolved);
  EXPECT_EQ(StateOf("tests/menu"), IvoxFile_Requested);
  IvoxFile* files[4];
  // The array has room for more than the two records expected, so a second record for the menu
  // would show in the count.
  ASSERT_EQ(gpLoader->Files(files, 4), 2);
  EXPECT_EQ(files[0], FileOf("tests/menu")) << "the import's record goes to the head";
  // The hud has waited in the resolved state for its import; once the menu arrives in this update,
  // both can link.
  IvoxUpdate(16);
  EXPECT_EQ(StateOf("tests/menu"), IvoxFile_Linked);
  EXPECT_EQ(StateOf("tests/hud"), IvoxFile_Linked);
}

TEST_F(IvoxMovies, DuplicateExportsLinkTheFirstAndNameSoundsByTheLast) {
  Add("lib", R"(shape a rect 0 0 1 1
shape b rect 0 0 2 2
sound s
export a "dup"
export b "dup"
export s "first"
export s "last"
)");
  Add("user", R"(import got from "lib" symbol "dup"
button k { record up+hit got }
)");
  // Only the importing file is requested, so "lib" arrives through the import and needs the second
  // update.
  Request("user");
  IvoxUpdate(16);
  IvoxUpdate(16);
  ASSERT_EQ(StateOf("user"), IvoxFile_Linked);
  // Characters are numbered from 1 in scene order: a is 1, b is 2 and s is 3, hence the 3 in the
  // call. Of the two export names for s, the later one is passed.
  EXPECT_EQ(host->Calls("LoadSound"), std::vector<std::string>{"LoadSound 3 \"last\""});
  auto* lib = static_cast<IvoxCharacter*>(FileOf("lib")->root);
  auto* user = static_cast<IvoxCharacter*>(FileOf("user")->root);
  // Entry 1 of user is the import and entry 1 of lib is shape a. Had the later "dup" won, the
  // import would equal lib's entry 2 at +8.
  EXPECT_EQ(W(user->Pointer(kRootCharTable) + 4), W(lib->Pointer(kRootCharTable) + 4));
  IvoxShutdown(0);
  for (const auto& r : host->returned) EXPECT_TRUE(r.restored) << r.name;
}

// A file that resolved but never linked (its import never arrives) still
// holds indexes in its references: unresolve leaves them alone.
TEST_F(IvoxMovies, AFileThatNeverLinkedComesBackAsStored) {
  Add("user", R"(import got from "absent" symbol "x"
shape s rect 0 0 1 1
button k { record up+hit got; record down s }
)");
  Request("user");
  IvoxUpdate(16);
  IvoxUpdate(16);
  EXPECT_EQ(StateOf("user"), IvoxFile_Resolved);
  // The host was never given a movie called "absent", so the request goes out and no completion
  // follows; the record has no image to return at shutdown either.
  EXPECT_EQ(StateOf("absent"), IvoxFile_Loading);
  IvoxShutdown(0);
  ASSERT_EQ(host->returned.size(), 1u);
  EXPECT_TRUE(host->returned[0].restored);
}

// A record still held when the runtime stops gets its image restored at the
// stop, and is deleted later without the loader's list.
TEST_F(IvoxMovies, ARecordReleasedAfterShutdownLeavesTheLoaderAlone) {
  AddSamples();
  // Unlike Request, this keeps the shared pointer, so shutdown does not drop the last reference
  // and the blocks are returned only at the Reset below.
  IvoxSharedPtr<IvoxFile> held = gpLoader->Load(KivStringC("tests/menu"));
  IvoxUpdate(16);
  ASSERT_EQ(held->state, IvoxFile_Linked);
  IvoxShutdown(0);
  EXPECT_TRUE(host->returned.empty());
  held.Reset();
  ASSERT_EQ(host->returned.size(), 1u);
  EXPECT_TRUE(host->returned[0].restored);
}

// ---------------------------------------------------------------------------
// Stream walker
// ---------------------------------------------------------------------------
// A file's equal constants resolve to one value each, holding one reference
// (strings one pool use) per item, and unresolve gives every one back.
TEST_F(IvoxMovies, EqualConstantsShareOneValuePerFileAndEveryReferenceGoesBack) {
  const vmvc::Image img = Compile(
      "sprite s { frame { label \"go\"; actions { Push 4 \"x\" } } }\n"
      "frame { actions { Push 7 7 \"x\" \"x\" r1 r1 true true 1.5 1.5 d2 d2 -0.0 0.0 } label \"go\"; place s depth 1 }");
  host->AddMovie("tests/shared", img.movie, img.constants);
  Request("tests/shared");
  IvoxUpdate(16);
  ASSERT_EQ(StateOf("tests/shared"), IvoxFile_Linked);
  const Layout stored{img};
  // Control 0 of the root's first frame is the actions control. The expectation below confirms its
  // kind before the stream offset is read from it.
  const u32 ctl = stored.Control(stored.Root() + kMovie, 0, 0);
  ASSERT_EQ(stored.At(ctl), kCtlAction);
  const u32 s = stored.At(ctl + kCtlStream);
  auto* movie = static_cast<u8*>(FileOf("tests/shared")->movieData);
  // Push's operand starts at the next 4-byte boundary after the opcode: an opcode at 5 gives (5 +
  // 4) & ~3 = 8, one at 8 gives 12. The operand is a count followed by the item array's address,
  // so +4 reads the array. Offsets from the stored image still apply because resolving works in
  // place.
  const u8* items = reinterpret_cast<u8*>(uintptr_t(W(movie + ((s + 1 + 3) & ~3u) + 4)));
  auto item = [&](int i) { return reinterpret_cast<IvoxValue*>(uintptr_t(W(items + 4 * i))); };
  // Items 0 to 11 are six equal pairs. Items 12 and 13, the two zeros, are checked apart because
  // they must differ.
  for (int i = 0; i < 12; i += 2) {
    EXPECT_EQ(item(i), item(i + 1)) << i;
    // Two items naming one value give it two references. A string keeps a single reference, and
    // its further uses are counted by the pool instead.
    EXPECT_EQ(item(i)->getRefCount(), item(i)->isString() ? 1u : 2u) << i;
  }
  EXPECT_EQ(IvoxInteger::GetInt(item(0)), 7);
  EXPECT_EQ(StringPool::PoolUses(static_cast<IvoxString*>(item(2))), 3) << "two items here, one in the sprite";
  EXPECT_TRUE(item(4)->isRegister());
  EXPECT_TRUE(item(10)->isLookup());
  EXPECT_NE(item(12), item(13)) << "-0 and 0 are different constants";
  auto* root = static_cast<IvoxCharacter*>(FileOf("tests/shared")->root);
  // The sprite has a label with the same text; the root must count only its own.
  EXPECT_EQ(root->Labels()->Count(), 1);
  IvoxShutdown(0);
  ASSERT_EQ(host->returned.size(), 1u);
  EXPECT_TRUE(host->returned[0].restored);
  EXPECT_TRUE(host->faults.empty());
}

// More distinct constants than the resolve's memo of stored constants holds,
// each named twice, and one text named past the pool's use limit: every item
// still holds its own reference, the text's uses stop at the limit, and all
// of it goes back.
TEST_F(IvoxMovies, ManyConstantsKeepOneReferencePerItemAcrossTheResolveMemo) {
  std::string push = "frame { actions { Push";
  // Builds 900 items: each number from 0 to 299 twice in a row, filling items 0 to 599, then "x"
  // three hundred times in items 600 to 899.
  for (int i = 0; i < 300; ++i) push += " " + std::to_string(i) + " " + std::to_string(i);
  for (int i = 0; i < 300; ++i) push += " \"x\"";
  const vmvc::Image img = Compile(push + " } }");
  host->AddMovie("tests/many", img.movie, img.constants);
  Request("tests/many");
  IvoxUpdate(16);
  ASSERT_EQ(StateOf("tests/many"), IvoxFile_Linked);
  const Layout stored{img};
  const u32 s = stored.At(stored.Control(stored.Root() + kMovie, 0, 0) + kCtlStream);
  auto* movie = static_cast<u8*>(FileOf("tests/many")->movieData);
  const u8* items = reinterpret_cast<u8*>(uintptr_t(W(movie + ((s + 1 + 3) & ~3u) + 4)));
  auto item = [&](int i) { return reinterpret_cast<IvoxValue*>(uintptr_t(W(items + 4 * i))); };
  for (int i = 0; i < 600; i += 2) {
    ASSERT_EQ(item(i), item(i + 1)) << i;
    // Each number fills two neighbouring items, so item i holds i / 2: items 10 and 11 are both 5.
    EXPECT_EQ(IvoxInteger::GetInt(item(i)), i / 2);
    EXPECT_EQ(item(i)->getRefCount(), 2u) << i;
  }
  EXPECT_EQ(item(600), item(899));
  // The pool's count stops at its limit instead of reaching 300, yet the image must still be
  // restored below.
  EXPECT_EQ(StringPool::PoolUses(static_cast<IvoxString*>(item(600))), StringPool::kMaxUses);
  IvoxShutdown(0);
  ASSERT_EQ(host->returned.size(), 1u);
  EXPECT_TRUE(host->returned[0].restored);
  EXPECT_TRUE(host->faults.empty());
}

// A completion the validator cannot judge is refused: both blocks go back
// and the record stays loading.
TEST_F(IvoxMovies, ACompletionWithoutSizesIsRefusedAndHandedBack) {
  host->AddMovie("tests/blank");  // delivered through the unsized completion
  Request("tests/blank");
  IvoxUpdate(16);
  ASSERT_EQ(host->prints.size(), 1u);
  EXPECT_EQ(host->prints[0], "movie tests/blank refused: no block sizes to check it against\n");
  EXPECT_EQ(StateOf("tests/blank"), IvoxFile_Loading);

  EXPECT_EQ(host->Calls("FreeConstantTable").size(), 1u);
  EXPECT_EQ(host->Calls("FreeAnimation").size(), 1u);
}

// Host handles share the image's 32-bit slots.
TEST(IvoxMoviesDeathTest, AHostHandleAboveFourGiBStopsTheProgram) {
  // The threadsafe style runs the test program again for the child process instead of continuing
  // from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The host and runtime are set up inside the statement, so they exist only in the child that
  // dies. The handle 1 << 32 is the smallest value that no longer fits 32 bits.
  EXPECT_DEATH(
      {
        IvoxTestHost host;
        IvoxInitialize(nullptr);
        host.AddMovie("tests/far", Compile("shape s rect 0 0 1 1").movie, Compile("shape s rect 0 0 1 1").constants);
        host.nextHandle = uintptr_t(1) << 32;
        gpLoader->Load(KivStringC("tests/far"));
        IvoxUpdate(16);
      },
      "handle 0x100000000 does not fit a 32-bit slot");
}

// The value a level's script stored under name, or -999.
int LevelInt(int level, const char* name) {
  // Every hop may be null: no animation in the level, no hash on it, or no such variable. All give
  // -999, so a script under test must not store that number itself.
  IvoxValue* owner = _IvoxGetAnimationAtLevel(level);
  IvoxNativeHash* t = owner ? owner->getNativeHashVirtual() : nullptr;
  IvoxValue* v = t ? t->Lookup(KivStringC(name)) : nullptr;
  return v ? v->toInteger() : -999;
}

TEST_F(IvoxMovies, ARunningGotoLabelStepsOverItsOperandToTheNextOpcode) {
  Add("tests/goto", "ms 10\nframe { actions { GotoLabel \"nowhere\"; Push \"after\" 1; SetVariable; Stop } }");
  IvoxLoadAnimation("tests/goto", "_level0");
  // No time passes, yet this one update must load, link and run the first frame.
  IvoxUpdate(0);
  // No label "nowhere" exists, so the script carries on after GotoLabel. The variable is set only
  // if execution resumes exactly at Push and not inside the operand.
  EXPECT_EQ(LevelInt(0, "after"), 1);
  EXPECT_TRUE(host->prints.empty()) << host->prints[0];
}

// A file placed in a level runs, on its handle, the initialisation actions
// that the files it imports from keep for the exported characters.
TEST_F(IvoxMovies, ImportedInitialisationActionsRunOnTheImportingFilesHandle) {
  Add("tests/parts", "sprite piece { frame { } }\nsprite other { frame { } }\n"
                     "frame { init other { Push \"wrong\" 1; SetVariable } init piece { Push \"fromParts\" 7; SetVariable } }\n"
                     "export piece \"Piece\"");
  Add("tests/user", "import p from \"tests/parts\" symbol \"Piece\"\nms 10\nframe { }");
  IvoxLoadAnimation("tests/user", "_level0");
  // The import needs more than one update. The bound of three makes a file that never links fail
  // at the assertion below instead of looping forever.
  for (int i = 0; i < 3 && StateOf("tests/user") != IvoxFile_Linked; ++i) IvoxUpdate(0);
  ASSERT_EQ(StateOf("tests/user"), IvoxFile_Linked);
  IvoxUpdate(0);
  EXPECT_EQ(LevelInt(0, "fromParts"), 7);
  EXPECT_EQ(LevelInt(0, "wrong"), -999) << "only the exported sprite's actions run";
}

// Runs the stream walker directly on a copy of a compiled image, without the loader, so a test can
// watch the counter and compare the copy byte for byte with img afterwards. The blocks must lie
// below 4 GiB, because addresses are kept in 32-bit words.
class IvoxStreams : public IvoxMovies {
 protected:
  // A one-stream image in host memory; returns the stream's offset.
  u32 Image(const std::string& code) {
    // A test may call this repeatedly. Each call frees the previous pair of blocks, so offsets and
    // item pointers taken from an earlier image are dead, and its stream should have been
    // unresolved first.
    if (movie) host->FreeBlock(movie);
    if (constants) host->FreeBlock(constants);
    img = Compile("frame { actions {" + code + "} }");
    movie = static_cast<u8*>(host->Alloc(u32(img.movie.size())));
    constants = static_cast<u8*>(host->Alloc(u32(img.constants.size())));
    std::memcpy(movie, img.movie.data(), img.movie.size());
    std::memcpy(constants, img.constants.data(), img.constants.size());
    return Layout{img}.FirstStream();
  }
  // The counter is added to, not set, so callers zero it before each walk they want to measure.
  void Resolve(u32 stream, int* counter) {
    const u32 items = W(constants + kConstItems);
    // The stored word is an offset into the constants block, while the walker expects an address,
    // so the base is added for the call only. Without the restore afterwards, a second Resolve on
    // the same blocks would add the base twice.
    SetW(constants + kConstItems, items + u32(reinterpret_cast<uintptr_t>(constants)));
    IvoxActionInterpreter::resolveStream(movie + stream, movie, constants, counter);
    SetW(constants + kConstItems, items);
  }
  // Both blocks go back through host before the base fixture's teardown, which has to be called
  // explicitly because this override replaces it.
  void TearDown() override {
    if (movie) host->FreeBlock(movie);
    if (constants) host->FreeBlock(constants);
    IvoxMovies::TearDown();
  }
  // The untouched stored bytes, kept as the reference for every memcmp; movie and constants are
  // the working copies.
  vmvc::Image img;
  u8* movie = nullptr;
  u8* constants = nullptr;
};

TEST_F(IvoxStreams, ALoneEndAndAnEmptyPushChangeNothingButThePointer) {
  // An empty action list compiles to a single End byte, 0, so there is nothing to resolve.
  const u32 s = Image("");
  int counter = 0;
  Resolve(s, &counter);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(movie[s], 0);
  IvoxActionInterpreter::unresolveStream(movie + s, movie, &counter);
  EXPECT_EQ(0, std::memcmp(movie, img.movie.data(), img.movie.size()));

  const u32 p = Image("Push");
  const u32 list = (p + 1 + 3) & ~3u;
  EXPECT_EQ(W(movie + list), 0u);
  EXPECT_EQ(W(movie + list + 4), 0u);  // no array: the pointer stays 0
  // Starting from 5 shows that an empty list neither adds to the counter nor resets it.
  counter = 5;
  Resolve(p, &counter);
  EXPECT_EQ(counter, 5);
  IvoxActionInterpreter::unresolveStream(movie + p, movie, &counter);
  EXPECT_EQ(0, std::memcmp(movie, img.movie.data(), img.movie.size()));
}

TEST_F(IvoxStreams, APushOfSeventeenItemsHoldsOneReferenceEachAndComesBackNumbered) {
  const u32 s = Image("Push 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 \"sixteen\"");
  int counter = 0;
  Resolve(s, &counter);
  EXPECT_EQ(counter, 17);
  EXPECT_EQ(gpValuesToRelease->Count(), 0) << "flushed during and after the walk";
  const u32 list = (s + 1 + 3) & ~3u;
  const u8* items = reinterpret_cast<u8*>(uintptr_t(W(movie + list + 4)));
  for (int i = 0; i < 16; ++i) {
    auto* v = reinterpret_cast<IvoxValue*>(uintptr_t(W(items + 4 * i)));
    ASSERT_TRUE(v->isInteger());
    EXPECT_EQ(IvoxInteger::GetInt(v), i);
    // The item's own reference is the only one left; any extra one from the walk would show here
    // as 2.
    EXPECT_EQ(v->getRefCount(), 1u);
  }
  // Byte 64 is 16 * 4, the seventeenth item.
  EXPECT_TRUE(reinterpret_cast<IvoxValue*>(uintptr_t(W(items + 64)))->isString());
  // Zeroed again so that the unresolve's own count can be compared: it must give back as many
  // items as the resolve took.
  counter = 0;
  IvoxActionInterpreter::unresolveStream(movie + s, movie, &counter);
  EXPECT_EQ(counter, 17);
  EXPECT_EQ(0, std::memcmp(movie, img.movie.data(), img.movie.size()));
}

TEST_F(IvoxStreams, DefineFunctionWordsAreRestoredAndItsBodyIsWalked) {
  const u32 s = Image("DefineFunction \"f\" \"a\" { Push \"a\" 2; Return }; Push 3");
  int counter = 0;
  Resolve(s, &counter);
  // Two items pushed in the body and one after it. The function's name and its parameter name do
  // not add to the count.
  EXPECT_EQ(counter, 3);
  const u32 rec = (s + 1 + 3) & ~3u;
  // Running the function would overwrite these two words, so the test writes to them by hand.
  // Unresolve must put the stored constants back, or the image would differ from its original
  // bytes.
  SetW(movie + rec + 16, 7);  // what the handler writes when it runs
  SetW(movie + rec + 20, 0x1000);
  counter = 0;
  IvoxActionInterpreter::unresolveStream(movie + s, movie, &counter);
  EXPECT_EQ(W(movie + rec + 16), kIvoxStoredDictCount);
  EXPECT_EQ(W(movie + rec + 20), kIvoxStoredDict);
  EXPECT_EQ(0, std::memcmp(movie, img.movie.data(), img.movie.size()));
}

TEST_F(IvoxStreams, PushFloatAndPushDWordTakeTheFourBytesAfterTheOpcodeAtAnyAlignment) {
  // Each Push0 is one byte, so four successive leads put the opcode at every alignment, wherever
  // the stream starts.
  for (int lead = 0; lead < 4; ++lead) {
    std::string code;
    for (int i = 0; i < lead; ++i) code += "Push0; ";
    const u32 s = Image(code + "PushFloat 1.5; PushDWord -2; Push \"after\"");
    // With lead 2, the first opcode is at s + 2, its operand at s + 3 to s + 6, and the next
    // opcode at s + 7. There is no padding, unlike Push, whose operand is aligned.
    EXPECT_EQ(movie[s + u32(lead)], 0xB4);
    EXPECT_EQ(plat::bef32(movie + s + u32(lead) + 1), 1.5f);
    EXPECT_EQ(movie[s + u32(lead) + 5], 0xB7);
    EXPECT_EQ(s32(W(movie + s + u32(lead) + 6)), -2);
    EXPECT_EQ(IvoxActionInterpreter::_skipOperand(0xB4, movie + s + u32(lead) + 1), movie + s + u32(lead) + 5);
    int counter = 0;
    Resolve(s, &counter);
    // Only the string of the final Push counts, since the two inline operands name no constants.
    // Reaching it proves the walker stepped over both at the right width.
    EXPECT_EQ(counter, 1) << lead;
    counter = 0;
    IvoxActionInterpreter::unresolveStream(movie + s, movie, &counter);
    EXPECT_EQ(0, std::memcmp(movie, img.movie.data(), img.movie.size())) << lead;
  }
}

TEST(IvoxOpcodeTable, GotoLabelStepsOverItsAlignedOperandAndUnknownBytesHaveNoEntry) {
  // Alignment is taken on the address, so the buffer itself must be aligned. The operand pointer
  // stream + 2 rounds up to stream + 4, and the 4-byte operand ends at stream + 8.
  alignas(4) u8 stream[12] = {0x00, 0x8C};
  EXPECT_EQ(IvoxActionInterpreter::_skipOperand(0x8C, stream + 2), stream + 8);
  EXPECT_TRUE(IvoxOpcode(0x8C).empty);
  EXPECT_EQ(IvoxOpcode(0x01).name, nullptr);
  EXPECT_EQ(IvoxOpcode(0xB9).name, nullptr);
  int entries = 0, empty = 0;
  // The counter is an int because a u8 would wrap to 0 and never reach 256.
  for (int op = 0; op < 256; ++op) {
    entries += IvoxOpcode(u8(op)).name != nullptr;
    empty += IvoxOpcode(u8(op)).empty;
  }
  // These totals pin the whole table: adding or removing an opcode means changing them too.
  EXPECT_EQ(entries, 124);
  EXPECT_EQ(empty, 15);
}

// ---------------------------------------------------------------------------
// Damaged images
// ---------------------------------------------------------------------------
struct Damage {
  // Also the movie's name at the loader and in the printed refusal. It must be unique, since a
  // refused record stays in the loading state under that name.
  const char* name;
  std::string scene;
  // Null when the scene compiles but is already unacceptable to the validator as written.
  void (*spoil)(vmvc::Image& img);
  // A part of the printed reason, searched for anywhere in the line.
  const char* message;
};

// The spoil functions rely on this order: s is character 1, b is character 2, and the actions are
// control 0 of frame 0. Push 1 2 gives them a list with two items.
const char kButtonScene[] = "shape s rect 0 0 1 1\nbutton b { record up+hit s }\nframe { actions { Push 1 2; Pop } place b depth 1 }";
const char kBranchScene[] = "frame { actions { BranchAlways l; Push 1; l: Stop } }";
const char kFunctionScene[] = "frame { actions { DefineFunction \"f\" { Push 1 } } }";

const Damage kDamages[] = {
    {"offset past the block", kButtonScene,
     [](vmvc::Image& m) { Put(m, Layout{m}.Root() + kRootCharTable, 0x00FFFFF0); }, "character table at 0xfffff0"},
    {"count past the block", kButtonScene,
     [](vmvc::Image& m) { Put(m, Layout{m}.Root() + kMovie, 0x10000000); }, "frame list: count 268435456 past the block"},
    {"text without NUL", "shape s rect 0 0 1 1\nexport s \"theName\"",
     [](vmvc::Image& m) {
       // The export's first word is the offset of its name. Cutting the block 7 bytes after it
       // keeps all seven letters of "theName" and drops the NUL.
       const u32 e = Layout{m}.At(Layout{m}.Root() + kRootExports);
       m.movie.resize(Layout{m}.At(e) + 7);
     },
     "export name at"},
    {"control at the top of the address range", kButtonScene,
     [](vmvc::Image& m) {
       // Its end wraps past 32 bits: still past the block.
       const Layout l{m};
       // Adding even 4 bytes to 0xFFFFFFFC gives 0 in 32 bits, so an end computed at that width
       // would look as if it were inside the block.
       Put(m, l.At(l.At(l.Root() + kMovie + kMovieFrames) + kFrameControls), 0xFFFFFFFCu);
     },
     "frame 0: control at 0xfffffffc past the block"},
    {"character index out of range", kButtonScene,
     [](vmvc::Image& m) { Put(m, Layout{m}.At(Layout{m}.Char(2) + kButtonRecords) + 4, 99); },
     "character index 99 out of range"},
    {"import slot out of range", "import x from \"other\" symbol \"y\"",
     [](vmvc::Image& m) { Put(m, Layout{m}.At(Layout{m}.Root() + kRootImports) + kImportIndex, 5); },
     "import slot 5 out of range"},
    {"constant index out of range", kButtonScene,
     [](vmvc::Image& m) {
       // Same rounding as for any Push operand, with the opcode's one byte and the 3 added
       // together. The second item of the list is the one replaced.
       const u32 list = (Layout{m}.FirstStream() + 4) & ~3u;
       Put(m, Layout{m}.At(list + 4) + 4, 999);
     },
     "constant index 999 out of range"},
    {"constant kind 2", kButtonScene, [](vmvc::Image& m) { plat::put_be32(&m.constants[kConstHeaderSize], 2); },
     "constant 0: kind 2"},
    {"opcode 0x01", kButtonScene, [](vmvc::Image& m) { m.movie[Layout{m}.FirstStream()] = 0x01; }, "opcode 0x01"},
    {"opcode 0xB9", kButtonScene, [](vmvc::Image& m) { m.movie[Layout{m}.FirstStream()] = 0xB9; }, "opcode 0xb9"},
    {"branch into an operand", kBranchScene,
     [](vmvc::Image& m) { Put(m, (Layout{m}.FirstStream() + 4) & ~3u, u32(-2)); }, "into an operand"},
    {"branch out of its stream", kBranchScene,
     [](vmvc::Image& m) { Put(m, (Layout{m}.FirstStream() + 4) & ~3u, 1000); }, "out of its stream"},
    {"body past its stream", kFunctionScene,
     [](vmvc::Image& m) {
       // One more than the stored length is enough to be refused, so the check has to be exact to
       // the byte.
       const u32 rec = (Layout{m}.FirstStream() + 4) & ~3u;
       Put(m, rec + 12, Layout{m}.At(rec + 12) + 1);
     },
     "runs past its stream"},
    {"register 4", "frame { actions { StoreRegister 4 } }", nullptr, "register 4"},
    {"register constant 4", "frame { actions { Push r4 } }", nullptr, "constant 0: register 4"},
    {"frame duration 0", "ms 0\nframe { }", nullptr, "frame duration 0"},
    {"timeline depth 16384", "shape s rect 0 0 1 1\nframe { place s depth 16384 }", nullptr, "timeline depth 16384"},
    {"button-record cycle", "button a { record up+hit b }\nbutton b { record up a }", nullptr, "holds or places itself"},
    {"sprite placing itself", "sprite s { frame { place s depth 1 } }", nullptr, "character 1 holds or places itself"},
    {"glyph past its font",
     "shape g rect 0 0 1 1\nfont f \"Body\" glyphs g g\nstatictext t box 0 0 9 9 { run f glyphs 0:10 2:10 }", nullptr,
     "glyph 2 past its font"},
    {"static-text font that is no font", "shape g rect 0 0 1 1\nstatictext t box 0 0 9 9 { run g glyphs 0:10 }",
     nullptr, "static-text font 1 is no font"},
    {"stream over another record", kButtonScene,
     [](vmvc::Image& m) {
       // The character table's first byte reads as End.
       Put(m, Layout{m}.Control(Layout{m}.Root() + kMovie, 0, 0) + kCtlStream, Layout{m}.At(Layout{m}.Root() + kRootCharTable));
     },
     "frame actions: opcode at"},
    {"shared stream", kButtonScene,
     [](vmvc::Image& m) {
       // The button record's table points at the control list.
       Put(m, Layout{m}.Char(2) + kButtonRecords, Layout{m}.At(Layout{m}.At(Layout{m}.Root() + kMovieFrames + kMovie) + 4));
     },
     "overlaps another record"},
};

TEST_F(IvoxMovies, DamagedImagesAreRefusedWithTheirReasonAndTheTargetStaysEmpty) {
  // All rows share one host and one runtime, and each refused record stays behind, so a later row
  // runs beside the earlier ones.
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    vmvc::Image img = Compile(d.scene);
    if (d.spoil) d.spoil(img);
    host->AddMovie(d.name, img.movie, img.constants);
    // Cleared for each row so that exactly one line is expected. The list of returned images is
    // left to grow and is counted after the loop.
    host->prints.clear();
    IvoxLoadAnimation(d.name, "_level0");
    IvoxUpdate(16);
    // Fatal, because the expectations below index prints[0]; a failure here ends the whole table,
    // not just this row.
    ASSERT_EQ(host->prints.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(host->prints[0].rfind(std::string("movie ") + d.name + " refused: ", 0), 0u) << host->prints[0];
    EXPECT_NE(host->prints[0].find(d.message), std::string::npos) << host->prints[0];
    EXPECT_EQ(StateOf(d.name), IvoxFile_Loading);
    // The level must still be the plain one: a refused movie may not replace what it was meant to
    // load into.
    EXPECT_TRUE(gpPool->ClockLevel()->isKind(IvoxVFT_CharacterLevelInst));
  }
  // One image handed back per row, counted from the table itself, so new rows need no change here.
  EXPECT_EQ(host->returned.size(), sizeof kDamages / sizeof kDamages[0]);
}

}  // namespace
