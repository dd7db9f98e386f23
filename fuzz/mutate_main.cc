// A mutation fuzzer around a libFuzzer target, for compilers without
// libFuzzer. It runs the seed inputs, then mutates inputs of its corpus and
// runs them, keeping those that reach new edges of the instrumented code
// (coverage.h). Options follow libFuzzer's where it has one:
//
//   NAME [-runs=N] [-max_total_time=S] [-seed=N] [-max_len=N] [-dict=FILE]
//        [-artifact_prefix=P] [-timeout=S] [-corpus_out=DIR] [-report=S]
//        seed...
//
// A seed is a file or a folder whose files are taken, in order of their
// paths. Executions, seeds included, stop at -runs or after -max_total_time
// seconds, whichever comes first, or at Ctrl+C; without either limit they go
// on until a crash or Ctrl+C. -runs=0 only replays the seeds.
//
// A crash (a sanitizer report, an abort, a fatal signal) leaves the input
// that caused it in <artifact_prefix>crash-<hash>; an execution longer than
// -timeout seconds leaves it in <artifact_prefix>timeout-<hash>. Either way the
// last lines give the counts so far. A normal end prints executions, time,
// executions per second, corpus size, features, crashes and timeouts.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz/coverage.h"
#include "fuzz/mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Part of the sanitizers' runtime (sanitizer/common_interface_defs.h); weak,
// so that the driver also links without one and sees a null address then.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

// GCC links the undefined-behaviour sanitizer as a runtime of its own, whose
// death callback the one above does not set. Aborting after its report sends
// it through the SIGABRT handler instead, which saves the input just as well.
// UBSAN_OPTIONS can still say otherwise.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }

namespace zarn::fuzz {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::uint64_t Runs = UINT64_MAX;
  double MaxTotalTime = 0;  // seconds; 0: no limit
  std::uint64_t Seed = 0;
  bool SeedGiven = false;
  std::size_t MaxLen = 4096;
  std::string Dict;
  std::string ArtifactPrefix;
  double Timeout = 20;  // seconds; 0: none
  std::string CorpusOut;
  double Report = 30;  // seconds between status lines; 0: none
  std::vector<std::string> Seeds;
};

// What the crash and timeout paths need: the input being run and the counts
// for the last lines. The input is published before each execution; it does
// not change while the target runs.
struct Stats {
  std::atomic<const std::uint8_t*> Input{nullptr};
  std::atomic<std::size_t> InputSize{0};
  std::atomic<std::int64_t> InputStart{0};  // Clock ticks; 0: no execution running
  std::atomic<std::uint64_t> Executions{0};
  std::atomic<std::size_t> Corpus{0};
  Clock::time_point Start = Clock::now();
  std::string ArtifactPrefix;
  std::atomic<bool> Written{false};
};

Stats gStats;
volatile std::sig_atomic_t gStop = 0;

double Elapsed() { return std::chrono::duration<double>(Clock::now() - gStats.Start).count(); }

void PrintCounts(int crashes, int timeouts) {
  double seconds = Elapsed();
  std::uint64_t n = gStats.Executions.load();
  std::fprintf(stderr,
               "executions: %llu\nseconds: %.1f\nexecutions per second: %.0f\ncorpus: %zu\n"
               "features: %zu\ncrashes: %d\ntimeouts: %d\n",
               static_cast<unsigned long long>(n), seconds, seconds > 0 ? static_cast<double>(n) / seconds : 0.0,
               gStats.Corpus.load(), CoverageFeatures(), crashes, timeouts);
}

std::uint64_t Hash(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325u;  // FNV-1a
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3u;
  return h;
}

// Writes the input being run to <prefix><kind>-<hash>, once per process, and
// prints the counts. Runs on the way to the process's death, where the heap
// may no longer be trusted; the file functions are what is left to save the
// input with, as the process ends anyway.
void SaveCurrentInput(const char* kind) {
  if (gStats.Written.exchange(true)) return;
  const std::uint8_t* data = gStats.Input.load();
  std::size_t size = gStats.InputSize.load();
  if (data == nullptr) {
    std::fprintf(stderr, "%s outside an execution; no input to save\n", kind);
    return;
  }
  char name[64];
  std::snprintf(name, sizeof name, "%s-%016llx", kind, static_cast<unsigned long long>(Hash(data, size)));
  std::string path = gStats.ArtifactPrefix + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::fprintf(stderr, "%s: input of %zu bytes written to %s\n", kind, size, path.c_str());
  } else {
    std::fprintf(stderr, "%s: could not write the input to %s\n", kind, path.c_str());
  }
  bool timeout = std::strcmp(kind, "timeout") == 0;
  PrintCounts(timeout ? 0 : 1, timeout ? 1 : 0);
}

void OnSanitizerDeath() { SaveCurrentInput("crash"); }

void OnFatalSignal(int sig) {
  SaveCurrentInput("crash");
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnStop(int) { gStop = 1; }

// Watches for an execution that takes longer than the timeout.
void Watch(double timeout, const std::atomic<bool>& done) {
  const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
  while (!done.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::int64_t start = gStats.InputStart.load();
    if (start != 0 && Clock::now().time_since_epoch().count() - start > limit.count()) {
      std::fprintf(stderr, "timeout: an execution took more than %g s\n", timeout);
      SaveCurrentInput("timeout");
      std::_Exit(1);
    }
  }
}

void InstallCrashHandlers() {
  // With a sanitizer runtime its own handlers report faults and then call
  // the death callback; replacing them would lose the report.
  if (&__sanitizer_set_death_callback != nullptr) {
    __sanitizer_set_death_callback(OnSanitizerDeath);
  } else {
    for (int sig : {SIGSEGV, SIGFPE, SIGILL}) std::signal(sig, OnFatalSignal);
  }
  std::signal(SIGABRT, OnFatalSignal);
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
}

// Runs the target on a copy of input that is exactly as long as the input,
// so that the address sanitizer sees a read past its end; returns the number
// of new features.
std::size_t Run(const std::string& input) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size()]);
  std::memcpy(copy.get(), input.data(), input.size());
  gStats.Input.store(copy.get());
  gStats.InputSize.store(input.size());
  ResetCoverage();
  gStats.Executions.fetch_add(1, std::memory_order_relaxed);
  gStats.InputStart.store(Clock::now().time_since_epoch().count());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
  gStats.InputStart.store(0);
  gStats.Input.store(nullptr);
  return MergeCoverage();
}

bool ReadFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The seed inputs named by paths: files, and the files below folders in
// order of their paths. Prints what cannot be read and returns false.
bool LoadSeeds(const std::vector<std::string>& paths, std::vector<std::string>& seeds) {
  namespace fs = std::filesystem;
  for (const std::string& p : paths) {
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(p, ec)) {
      for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.emplace_back(p);
    }
    if (ec) {
      std::fprintf(stderr, "cannot list %s: %s\n", p.c_str(), ec.message().c_str());
      return false;
    }
    for (const fs::path& f : files) {
      std::string bytes;
      if (!ReadFile(f, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", f.c_str());
        return false;
      }
      seeds.push_back(std::move(bytes));
    }
  }
  return true;
}

void SaveToCorpus(const std::string& dir, const std::string& input) {
  char name[32];
  std::snprintf(
      name, sizeof name, "%016llx",
      static_cast<unsigned long long>(Hash(reinterpret_cast<const std::uint8_t*>(input.data()), input.size())));
  std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
  out.write(input.data(), static_cast<std::streamsize>(input.size()));
}

template <class T>
bool ParseNumber(std::string_view text, T& v) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Fills o from the command line; false on an unknown or malformed option.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!arg.starts_with('-')) {
      o.Seeds.emplace_back(arg);
      continue;
    }
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    std::size_t eq = arg.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = arg.substr(0, eq), value = arg.substr(eq + 1);
    bool ok = true;
    if (name == "runs") {
      ok = ParseNumber(value, o.Runs);
    } else if (name == "max_total_time") {
      ok = ParseNumber(value, o.MaxTotalTime) && o.MaxTotalTime >= 0;
    } else if (name == "seed") {
      ok = ParseNumber(value, o.Seed);
      o.SeedGiven = true;
    } else if (name == "max_len") {
      ok = ParseNumber(value, o.MaxLen) && o.MaxLen > 0;
    } else if (name == "dict") {
      o.Dict = value;
    } else if (name == "artifact_prefix") {
      o.ArtifactPrefix = value;
    } else if (name == "timeout") {
      ok = ParseNumber(value, o.Timeout) && o.Timeout >= 0;
    } else if (name == "corpus_out") {
      o.CorpusOut = value;
    } else if (name == "report") {
      ok = ParseNumber(value, o.Report) && o.Report >= 0;
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

int Main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [-runs=N] [-max_total_time=S] [-seed=N] [-max_len=N] [-dict=FILE]\n"
                 "       [-artifact_prefix=P] [-timeout=S] [-corpus_out=DIR] [-report=S] seed...\n",
                 argv[0]);
    return 2;
  }
  MutationSource src;
  src.MaxLen = o.MaxLen;
  if (!o.Dict.empty()) {
    std::string text;
    if (!ReadFile(o.Dict, text)) {
      std::fprintf(stderr, "cannot read %s\n", o.Dict.c_str());
      return 2;
    }
    Result<std::vector<std::string>> tokens = ParseDictionary(text);
    if (!tokens) {
      std::fprintf(stderr, "%s: %s\n", o.Dict.c_str(), tokens.error().Text.c_str());
      return 2;
    }
    src.Dictionary = std::move(*tokens);
  }
  std::vector<std::string> corpus;
  if (!LoadSeeds(o.Seeds, corpus)) return 2;
  if (!o.SeedGiven) o.Seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  if (!o.CorpusOut.empty()) std::filesystem::create_directories(o.CorpusOut);
  gStats.ArtifactPrefix = o.ArtifactPrefix;
  InstallCrashHandlers();
  std::fprintf(stderr, "seed %llu, %zu seed inputs, max_len %zu, %zu dictionary tokens\n",
               static_cast<unsigned long long>(o.Seed), corpus.size(), src.MaxLen, src.Dictionary.size());

  std::atomic<bool> done{false};
  std::thread watchdog;
  if (o.Timeout > 0) watchdog = std::thread(Watch, o.Timeout, std::cref(done));

  gStats.Start = Clock::now();
  for (const std::string& seed : corpus) Run(seed);
  if (corpus.empty()) corpus.emplace_back();
  gStats.Corpus.store(corpus.size());
  if (!CoverageSeen()) std::fprintf(stderr, "no coverage: the target is not instrumented; mutating the seeds only\n");

  Rng rng{o.Seed};
  double nextReport = o.Report;
  std::string input;
  while (gStats.Executions.load(std::memory_order_relaxed) < o.Runs && gStop == 0) {
    input = corpus[rng.Below(corpus.size())];
    const std::string& other = corpus[rng.Below(corpus.size())];
    Mutate(input, other, src, rng);
    if (Run(input) > 0) {
      corpus.push_back(input);
      gStats.Corpus.store(corpus.size());
      if (!o.CorpusOut.empty()) SaveToCorpus(o.CorpusOut, input);
    }
    if ((gStats.Executions.load(std::memory_order_relaxed) & 1023) != 0) continue;
    double t = Elapsed();
    if (o.MaxTotalTime > 0 && t >= o.MaxTotalTime) break;
    if (o.Report > 0 && t >= nextReport) {
      nextReport = t + o.Report;
      std::uint64_t n = gStats.Executions.load();
      std::fprintf(stderr, "#%llu  %.0f s  %.0f exec/s  corpus %zu  features %zu\n", static_cast<unsigned long long>(n),
                   t, static_cast<double>(n) / t, corpus.size(), CoverageFeatures());
    }
  }
  done.store(true);
  if (watchdog.joinable()) watchdog.join();
  PrintCounts(0, 0);
  return 0;
}

}  // namespace
}  // namespace zarn::fuzz

int main(int argc, char** argv) { return zarn::fuzz::Main(argc, argv); }
