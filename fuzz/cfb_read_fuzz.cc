// Fuzz target for reading compound files: any bytes must open or fail with
// an error of the reader's; in a file that opens, entries come in directory
// order, every stream reads whole, and all streams together are no larger
// than the file (no sector serves two chains). The entries, written again by
// the test writer, must read back the same. The macro project reading runs
// over the same bytes and must not fail in any other way than giving "".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "xlsx/cfb.h"
#include "xlsx/cfb_testing.h"
#include "xlsx/vba.h"

namespace {

using namespace zarn::xlsx;

void check(bool ok) {
  if (!ok) std::abort();
}

// The streams (path, name, content) and the storages (path, name) of a file,
// in no particular order: the writer merges sibling storages of one name.
struct Contents {
  std::multiset<std::tuple<std::vector<std::string>, std::string, std::string>> Streams;
  std::set<std::pair<std::vector<std::string>, std::string>> Storages;
  bool operator==(const Contents&) const = default;
};

Contents contentsOf(const CfbFile& f, std::vector<testing::CfbItem>* items) {
  Contents c;
  std::uint64_t total = 0;
  std::uint32_t lastId = 0;
  for (const CfbEntry& e : f.Entries) {
    check(e.Id > lastId);
    lastId = e.Id;
    std::vector<std::string> path = StoragePath(f, e);
    check(path.size() < 64);
    if (!e.Stream) {
      c.Storages.emplace(path, e.Name);
      if (items) items->push_back({path, e.Name, "", true});
      continue;
    }
    zarn::Result<std::string> content = ReadStream(f, e);
    check(content && content->size() == e.Size);
    total += e.Size;
    if (items) items->push_back({path, e.Name, *content, false});
    c.Streams.emplace(std::move(path), e.Name, std::move(*content));
  }
  check(total <= f.Bytes.size());
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vba::registeredName(bytes);
  vba::loginUser(bytes);
  zarn::Result<CfbFile> file = OpenCfb(bytes);
  if (!file) {
    check(file.error().Text.starts_with("cfb: "));
    return 0;
  }
  std::vector<testing::CfbItem> items;
  const Contents read = contentsOf(*file, &items);
  testing::CfbWriteOptions options;
  options.Version = file->Version;
  zarn::Result<CfbFile> again = OpenCfb(testing::WriteCfb(items, options));
  check(again.has_value());
  check(contentsOf(*again, nullptr) == read);
  return 0;
}
