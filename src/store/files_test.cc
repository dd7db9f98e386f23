#include "store/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/crypto.h"
#include "base/path.h"

namespace zarn::store {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("zarn-files-" + RandomHex(4).value_or("x"));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Files, NewNamesAreNumberedAndNeverOverwrite) {
  TempDir root;
  fs::path dir = root.path / "copies";
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    auto p = writeNew(Utf8(dir), "ZARN Data", ".zarn", "copy " + std::to_string(i), platform::Access::kPrivate);
    ASSERT_TRUE(p.has_value()) << p.error().Text;
    names.push_back(Utf8(fs::path(FsPath(*p)).filename()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ZARN Data.zarn", "ZARN Data (2).zarn", "ZARN Data (3).zarn",
                                             "ZARN Data (4).zarn"}));
  EXPECT_EQ(readAll(dir / "ZARN Data.zarn"), "copy 0");
  std::ofstream(dir / "source") << "moved";
  auto moved = moveNew(Utf8(dir / "source"), Utf8(dir), "ZARN Data", ".zarn");
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(fs::path(FsPath(*moved)).filename(), "ZARN Data (5).zarn");
  EXPECT_EQ(readAll(dir / "ZARN Data (5).zarn"), "moved");
  auto gone = moveNew(Utf8(dir / "source"), Utf8(dir), "ZARN Data", ".zarn");
  ASSERT_FALSE(gone.has_value());
  EXPECT_TRUE(gone.error().Is(ErrorKind::kNotFound));
  EXPECT_FALSE(writeNew(Utf8(root.path / "no such folder"), "x", ".zarn", "x", platform::Access::kPrivate).has_value());
}

}  // namespace
}  // namespace zarn::store
