// Md5OfString's throughput against the system's md5sum over the same bytes, in one run.
// The bytes are also written to a file that md5sum reads (from the page cache after the first
// round); each side takes the best of several rounds, and the two digests must agree. The
// time `cat` takes for the file is printed too, as the part of md5sum's time that is not
// hashing.
//
//   md5_bench [MiB=256] [rounds=5] [work file=md5_bench.bin]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>

#include "settings/md5.h"

namespace {

// <chrono> does not build with the CP932 execution character set (its "µs" suffix), so the
// clock is the C library's.
double Now() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds for a shell command with its output discarded; negative when it failed.
double TimeCommand(const std::string& command) {
  const double start = Now();
  return std::system((command + " >/dev/null").c_str()) == 0 ? Now() - start : -1;
}

std::string RunMd5sum(const std::string& path) {
  const std::string command = "md5sum '" + path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  return got && status == 0 ? std::string(line).substr(0, 32) : "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string path = argc > 3 ? argv[3] : "md5_bench.bin";

  std::string buffer(mib << 20, '\0');
  std::mt19937_64 random(1321);
  for (std::size_t i = 0; i + 8 <= buffer.size(); i += 8) {
    const std::uint64_t word = random();
    for (int b = 0; b < 8; ++b) buffer[i + b] = static_cast<char>(word >> (8 * b));
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }

  double ours = 1e9, theirs = 1e9, reading = 1e9;
  std::string our_hex, their_hex;
  for (int round = 0; round < rounds; ++round) {
    double start = Now();
    our_hex = Md5ToHex(Md5OfString(buffer));
    ours = std::min(ours, Now() - start);

    start = Now();
    their_hex = RunMd5sum(path);
    theirs = std::min(theirs, Now() - start);

    const double cat = TimeCommand("cat '" + path + "'");
    if (cat >= 0) reading = std::min(reading, cat);
  }
  std::remove(path.c_str());
  if (their_hex != our_hex) {
    std::fprintf(stderr, "digests differ: ours %s, md5sum %s\n", our_hex.c_str(),
                 their_hex.c_str());
    return 1;
  }

  const double mb = static_cast<double>(buffer.size()) / 1e6;
  std::printf("%zu MiB, best of %d rounds, digest %s\n", mib, rounds, our_hex.c_str());
  std::printf("Md5OfString: %8.1f MB/s (%.3f s)\n", mb / ours, ours);
  std::printf("md5sum:      %8.1f MB/s (%.3f s, process start and file read included)\n",
              mb / theirs, theirs);
  std::printf("ratio (ours / md5sum): %.3f\n", theirs / ours);
  // md5sum's time includes starting a process and reading the file from the page cache; cat
  // of the same file bounds that share, which gives the ratio over the hashing alone.
  std::printf("cat of the file: %.3f s; ratio over md5sum minus cat: %.3f\n", reading,
              (theirs - reading) / ours);
  return 0;
}
