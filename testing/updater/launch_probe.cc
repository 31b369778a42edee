// The program that the signature tests turn into an AppImage-style installer: when started it
// appends its own path to the file named by VELKA_LAUNCH_PROBE_RECORD, so a test can see that
// the installer was launched, and by which path.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* record = std::getenv("VELKA_LAUNCH_PROBE_RECORD");
  if (record == nullptr || argc < 1) return 2;
  std::FILE* out = std::fopen(record, "a");
  if (out == nullptr) return 3;
  std::fprintf(out, "%s\n", argv[0]);
  std::fclose(out);
  return 0;
}
