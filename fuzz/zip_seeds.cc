// Writes the seed inputs of the ZIP reader fuzzers into the folder given as
// the only argument: tiny packages as this program writes them.
// fuzz/corpus/zip/ holds its output, beside packages that writers streaming
// their output make (with data descriptors).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "xlsx/zip.h"

namespace {

using namespace zarn::xlsx;

struct Entry {
  const char* Name;
  std::string Bytes;
  ZipMethod Method;
};

bool Write(const std::string& dir, const char* file, const std::vector<Entry>& entries) {
  ZipWriter w;
  for (const Entry& e : entries) {
    if (!AddEntry(w, e.Name, e.Bytes, ZipTime{2024, 3, 5, 14, 7, 8}, e.Method)) return false;
  }
  std::ofstream out(dir + "/" + file, std::ios::binary);
  out << FinishZip(w);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::string xml = "<?xml version=\"1.0\"?><a><b>1</b><b>2</b><b>3</b></a>";
  bool ok = Write(dir, "empty.zip", {}) &&
            Write(dir, "stored.zip", {{"a.txt", "hello", ZipMethod::kStored}, {"empty", "", ZipMethod::kStored}}) &&
            Write(dir, "deflated.zip",
                  {{"[Content_Types].xml", xml, ZipMethod::kDeflated},
                   {"xl/sheet1.xml", xml + xml, ZipMethod::kDeflated},
                   {"/lead.bin", std::string("\0\1\2\3", 4), ZipMethod::kStored}});
  if (!ok) {
    std::fprintf(stderr, "could not write the seeds into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
