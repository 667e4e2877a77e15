// Placeholder until the issue builder lands: writes an empty image.
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const char* out = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-o") == 0) out = argv[i + 1];
  if (!out) return 1;
  std::vector<unsigned char> image(166880, 0);
  FILE* f = std::fopen(out, "wb");
  if (!f) return 1;
  std::fwrite(image.data(), 1, image.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
