// Plays the system's web browser for a test: writes the address it was asked to open
// (its second argument) into the file named by its first, and ends.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  std::fputs(argv[2], file);
  std::fclose(file);
  return 0;
}
