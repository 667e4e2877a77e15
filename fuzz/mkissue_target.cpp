// mkissue's source parser and encoder on any source text.  Whatever it
// builds must pass the reader's own check, and unpacking that image must
// give a source that builds the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "imagefile.h"
#include "readercheck.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  if (!mkissue::CompileSource("f.txt", source, image, messages)) {
    if (messages.empty()) Fault("refused without a message", "");
    // A refusal is fine; mkissue finding its own image wrong is not.
    for (const std::string& m : messages)
      if (m.rfind("mkissue: f.txt: internal fault", 0) == 0) Fault("mkissue", m);
    return 0;
  }
  std::string fault = mkissue::ReaderCheck(image);
  if (!fault.empty()) Fault("the reader refuses the image", fault);

  mkissue::ImageContents contents;
  std::string error;
  if (!mkissue::ReadImage(image, contents, error)) Fault("mkissue cannot read its image", error);
  const std::string unpacked = mkissue::UnpackSource(contents);
  std::vector<uint8_t> again;
  messages.clear();
  if (!mkissue::CompileSource("u.txt", unpacked, again, messages))
    Fault("the unpacked source does not build", messages.empty() ? "" : messages[0]);
  if (again != image) Fault("the unpacked source builds other bytes", "");
  return 0;
}
