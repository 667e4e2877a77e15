// mkissue web's page assembly on any page, title and text (the input split
// at its first two NUL bytes).  The filled page must be what one pass over
// the page gives, and never more than the page with each placeholder
// replaced once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web.h"

namespace {

// The page as a reader of it would fill it: byte by byte, a placeholder
// where one begins, and the first @TEXT@ only.
std::string ByHand(std::string_view page, std::string_view title, std::string_view text) {
  std::string out;
  bool textPlaced = false;
  for (size_t i = 0; i < page.size();) {
    if (page.substr(i, 7) == "@TITLE@") {
      out += title;
      i += 7;
    } else if (!textPlaced && page.substr(i, 6) == "@TEXT@") {
      out += text;
      textPlaced = true;
      i += 6;
    } else {
      out += page[i++];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t a = in.find('\0');
  size_t b = a == std::string_view::npos ? a : in.find('\0', a + 1);
  std::string_view page = in.substr(0, a);
  std::string_view title = a == std::string_view::npos ? "@TITLE@" : in.substr(a + 1, b - a - 1);
  std::string_view text = b == std::string_view::npos ? "@TEXT@" : in.substr(b + 1);
  const std::string filled = mkissue::FillPage(page, title, text);
  if (filled.size() > page.size() + page.size() / 7 * title.size() + text.size()) {
    std::fprintf(stderr, "the page grew past its placeholders: %zu bytes\n", filled.size());
    std::abort();
  }
  if (filled != ByHand(page, title, text)) {
    std::fprintf(stderr, "the page is not filled in one pass\n");
    std::abort();
  }
  return 0;
}
