// Every table the mode modules write has a class in the saved-table
// inventory, so none is missing from a save by oversight.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "build_paths.h"

namespace {
// A file that can't be opened yields an empty string, not an error, so callers must check for
// that.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(TableClasses, EveryTableAModeWritesHasAClass) {
  const std::filesystem::path root = VELTRA_SOURCE_DIR;
  const std::string inventory = ReadFile(root / "docs" / "TABLES.md");
  ASSERT_FALSE(inventory.empty());
  // Group 1 captures the bare name: "update 'PORT' set" gives PORT. Only lower-case statements
  // with single spaces match, and reads are ignored.
  const std::regex write(R"((?:update|insert into|delete from) '([A-Z0-9]{4})')");
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(root / "game" / "modes")) {
    if (entry.path().extension() != ".cpp" || entry.path().filename().string().find("_absent") != std::string::npos)
      continue;
    const std::string text = ReadFile(entry.path());
    // The iterator points into text, so text must be a named string that outlives the loop.
    for (std::sregex_iterator it(text.begin(), text.end(), write), end; it != end; ++it) written.insert((*it)[1]);
  }
  // Without this floor, a pattern that matched nothing would let the loop below pass unchecked.
  EXPECT_GT(written.size(), 10u);
  for (const std::string& table : written)
    EXPECT_NE(inventory.find("'" + table + "'"), std::string::npos) << table << " has no class in docs/TABLES.md";
}
}  // namespace
