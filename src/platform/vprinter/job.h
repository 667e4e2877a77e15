// LPT1 as a virtual printer: the bytes of one print are gathered, and when
// the print ends the renderer, prn2pdf, lays them out and writes one PDF
// file, never over an earlier one (NAME.pdf, then NAME-2.pdf, ...).  The
// renderer is a program of its own, so that the reader carries no PDF or
// font library: the one in the reader's own folder, else the one on PATH.
#pragma once

#include <cstddef>
#include <string>

#include "platform/backend.h"

namespace platform::vprinter {

// The PDF printer of a back end on a host that runs programs.
class Prn2PdfPrinter final : public PdfPrinter {
 public:
  // The folder of path exists and takes new files, and the renderer is there.
  bool Ready(const std::string& path) override;
  // The renderer writes the print's PDF beside path, titled title (UTF-8;
  // none when empty), and is waited for.  False when no PDF was written
  // (the renderer failed or is gone).
  bool EndPrint(const std::string& bytes, const std::string& path, const std::string& title) override;
};

}  // namespace platform::vprinter
