// Writes the sample compound files of cfb_testing.h into the folder given as
// the only argument, each as NAME.bin with NAME.entries beside it: the
// listing of our reader. The test cfb_olefile_reads has olefile list the
// same files and compares.
#include <cstdio>
#include <fstream>
#include <string>

#include "xlsx/cfb.h"
#include "xlsx/cfb_testing.h"

namespace {

bool Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarn::xlsx;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  for (const testing::CfbSample& sample : testing::CfbSamples()) {
    std::string bytes = testing::WriteCfb(sample.Items, sample.Options);
    zarn::Result<CfbFile> file = OpenCfb(bytes);
    if (!file) {
      std::fprintf(stderr, "%s: %s\n", sample.Name.c_str(), file.error().Text.c_str());
      return 1;
    }
    if (!Save(dir + "/" + sample.Name + ".bin", bytes) ||
        !Save(dir + "/" + sample.Name + ".entries", testing::Listing(*file))) {
      std::fprintf(stderr, "could not write %s into %s\n", sample.Name.c_str(), dir.c_str());
      return 1;
    }
  }
  return 0;
}
