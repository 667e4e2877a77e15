// The page has no PDF renderer: a ".pdf" printer destination is not ready
// there, and prints reach the reader as the .prn download instead.
#include "platform/web/web.h"

namespace platform::web {
namespace {

class NoPdfPrinter final : public PdfPrinter {
 public:
  bool Ready(const std::string&) override { return false; }
  void Write(const void*, size_t) override {}
  // Never ready, so nothing was printed.
  bool EndPrint(const std::string&, const std::string&) override { return true; }
};

}  // namespace

PdfPrinter& PagePrinter() {
  static NoPdfPrinter printer;
  return printer;
}

}  // namespace platform::web
