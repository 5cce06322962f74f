// Our MD5 of a file against the system's md5sum of the same file, in one run. Both sides read
// the file (from the page cache after the first round) and hash it; md5sum's time has the
// cost of starting it, `md5sum /dev/null`, taken off. Each of the three takes the best of the
// same number of rounds, and the two digests must agree. Md5OfFile is Windows only, so our
// side maps the file as it does and hashes the mapping with Md5OfString.
//
//   md5_bench [MiB=256] [rounds=5] [work file=md5_bench.bin]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "settings/md5.h"

namespace {

// <chrono> does not build with the CP932 execution character set (its "µs" suffix), so the
// clock is the C library's.
double Now() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Maps the file and hashes the mapping, as Md5OfFile does on Windows.
std::string OurMd5OfFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "";
  struct stat info {};
  std::string hex;
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view != MAP_FAILED) {
      hex = Md5ToHex(Md5OfString(std::string_view(static_cast<const char*>(view), size)));
      munmap(view, size);
    }
  }
  close(fd);
  return hex;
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

  buffer.clear();
  buffer.shrink_to_fit();

  double ours = 1e9, theirs = 1e9, start_cost = 1e9;
  std::string our_hex, their_hex;
  for (int round = 0; round < rounds; ++round) {
    double start = Now();
    our_hex = OurMd5OfFile(path);
    ours = std::min(ours, Now() - start);

    start = Now();
    their_hex = RunMd5sum(path);
    theirs = std::min(theirs, Now() - start);

    start = Now();
    const bool started = RunMd5sum("/dev/null") == "d41d8cd98f00b204e9800998ecf8427e";
    if (started) start_cost = std::min(start_cost, Now() - start);
  }
  std::remove(path.c_str());
  if (our_hex.empty() || their_hex != our_hex || start_cost > 1e8) {
    std::fprintf(stderr, "digests differ or md5sum failed: ours %s, md5sum %s\n", our_hex.c_str(),
                 their_hex.c_str());
    return 1;
  }

  const double mb = static_cast<double>(mib << 20) / 1e6;
  const double their_work = theirs - start_cost;
  std::printf("%zu MiB file, best of %d rounds each, digest %s\n", mib, rounds, our_hex.c_str());
  std::printf("ours (map + hash):       %8.1f MB/s (%.3f s)\n", mb / ours, ours);
  std::printf("md5sum (read + hash):    %8.1f MB/s (%.3f s = %.3f s run - %.3f s start)\n",
              mb / their_work, their_work, theirs, start_cost);
  std::printf("ratio (md5sum time / our time, > 1: ours faster): %.3f\n", their_work / ours);
  return 0;
}
