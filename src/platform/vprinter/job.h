// LPT1 as a virtual printer: the bytes of one print are gathered, and when
// the print ends the renderer, prn2pdf, lays them out and writes one PDF
// file, never over an earlier one (NAME.pdf, then NAME-2.pdf, ...).  The
// renderer is a program of its own, so that the reader carries no PDF or
// font library: the one in the reader's own folder, else the one on PATH.
#pragma once

#include <cstddef>
#include <string>

namespace platform::vprinter {

// The folder of path exists and takes new files, and the renderer is there.
bool PdfPrinterReady(const std::string& path);
void PdfPrinterWrite(const void* bytes, size_t count);
// The print is over: the renderer writes its PDF beside path, titled title
// (UTF-8; none when empty), and is waited for.  False when no PDF was
// written (the renderer failed or is gone); true when it was, or when
// nothing was printed.
bool PdfPrinterEndPrint(const std::string& path, const std::string& title);

}  // namespace platform::vprinter
