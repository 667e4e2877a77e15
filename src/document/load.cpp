// Finding the issue at start-up: a file named by READER_ISSUE, an image packed
// onto the program's own file, or the one built in.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/image.h"
#include "platform/memory.h"
#include "platform/process.h"

extern "C" const uint8_t BuiltinIssueImage[];
extern "C" const uint8_t BuiltinIssueImageEnd[];

namespace document {
namespace {

[[noreturn]] void Refuse(const std::string& file, const char* what) {
  std::fprintf(stderr, "reader: %s: %s\n", file.c_str(), what);
  std::fflush(stderr);
  platform::TerminateNow(1);
}

void UseImage(const std::string& file, const uint8_t* bytes, size_t size) {
  char why[160];
  if (!CheckImage(bytes, size, why, sizeof why)) {
    // Read in place, a refused image leaves nothing behind.
    if (bytes == ImageBytes()) std::memset(ImageBytes(), 0, kImageSize);
    Refuse(file, why);
  }
  if (bytes != ImageBytes()) std::memcpy(ImageBytes(), bytes, kImageSize);
}

void LoadFile(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) {
    std::string why = std::string("cannot open it (") + std::strerror(errno) + ")";
    Refuse(file, why.c_str());
  }
  // Read straight into the memory image and checked there; one byte more
  // than an image tells a file that is too long.
  uint8_t* image = ImageBytes();
  size_t got = std::fread(image, 1, kImageSize, f);
  uint8_t extra;
  bool longer = got == kImageSize && std::fread(&extra, 1, 1, f) == 1;
  bool failed = std::ferror(f) != 0;
  size_t size = got + (longer ? 1 : 0);
  if (!failed && longer && std::fseek(f, 0, SEEK_END) == 0) {
    long end = std::ftell(f);
    if (end > 0) size = size_t(end);
  }
  std::fclose(f);
  // A source given where its image belongs: text, no zero bytes, and not
  // an image's first byte.
  bool source = !failed && size != kImageSize && got > 0 && image[0] != 2 &&
                std::memchr(image, 0, got) == nullptr;
  if (failed || (longer && size <= kImageSize) || source) {
    std::memset(image, 0, kImageSize);
    if (failed) Refuse(file, "cannot read it");
    if (longer && size <= kImageSize) Refuse(file, "it is longer than an issue image");
    Refuse(file, "a source file, not an issue image: build it with `mkissue build SOURCE -o IMAGE`, "
                 "or see it with `mkissue view SOURCE`");
  }
  UseImage(file, image, size);
}

// The image packed onto the program file, if there is one: false when the
// file ends with no trailer.
bool LoadPacked() {
  PackTrailer trailer;
  bool found = platform::ReadOwnProgramFile(&trailer, sizeof trailer, 0) &&
               std::memcmp(trailer.Magic, kPackMagic, sizeof kPackMagic) == 0;
  if (!found) return false;
  const std::string file = platform::OwnProgramFileName();
  const uint8_t* s = reinterpret_cast<const uint8_t*>(&trailer.ImageSize);
  size_t size = size_t(s[0]) | size_t(s[1]) << 8 | size_t(s[2]) << 16 | size_t(s[3]) << 24;
  if (size != kImageSize) {
    char why[120];
    std::snprintf(why, sizeof why, "the packed issue is %zu bytes long, not the %zu of an issue image",
                  size, kImageSize);
    Refuse(file, why);
  }
  std::vector<uint8_t> bytes(kImageSize);
  if (!platform::ReadOwnProgramFile(bytes.data(), kImageSize, sizeof trailer)) Refuse(file, "cannot read the packed issue");
  UseImage(file, bytes.data(), kImageSize);
  return true;
}

}  // namespace

void LoadIssue() {
  std::string_view setting = platform::Setting("READER_ISSUE");
  if (!setting.empty()) {
    LoadFile(std::string(setting));
    return;
  }
  if (LoadPacked()) return;
  size_t size = size_t(BuiltinIssueImageEnd - BuiltinIssueImage);
  if (size != kImageSize) {
    char why[120];
    std::snprintf(why, sizeof why, "the built-in issue is %zu bytes long, not the %zu of an issue image",
                  size, kImageSize);
    Refuse(std::string(platform::ParamStr(0)), why);
  }
  // A packed program's issue was written over the built-in one, so it is
  // checked as a file is.  Used in place: its pages come from the program
  // file as they are read, and are checked there.
  const std::string name(platform::ParamStr(0));
  if (platform::MapProgramData(ImageBytes(), BuiltinIssueImage, kImageSize))
    UseImage(name, ImageBytes(), kImageSize);
  else
    UseImage(name, BuiltinIssueImage, kImageSize);
}

}  // namespace document
