// LPT1 as a virtual printer: the bytes of one print are gathered, and when
// the print ends they are laid out and written as one PDF file, never over
// an earlier one (NAME.pdf, then NAME-2.pdf, NAME-3.pdf, ...).
#pragma once

#include <cstddef>
#include <string>

namespace platform::vprinter {

// The folder of path exists and takes new files, and there is a font.
bool PdfPrinterReady(const std::string& path);
void PdfPrinterWrite(const void* bytes, size_t count);
// The print is over: its PDF is written beside path.  Nothing to do when
// nothing was printed.
void PdfPrinterEndPrint(const std::string& path);

}  // namespace platform::vprinter
