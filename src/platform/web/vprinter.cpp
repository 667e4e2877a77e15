// The page has no PDF renderer: a ".pdf" printer destination is not ready
// there, and prints reach the reader as the .prn download instead.
#include "platform/vprinter/job.h"

namespace platform::vprinter {

bool PdfPrinterReady(const std::string&) { return false; }
void PdfPrinterWrite(const void*, size_t) {}
bool PdfPrinterEndPrint(const std::string&, const std::string&) { return true; }

}  // namespace platform::vprinter
