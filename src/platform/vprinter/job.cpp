#include "platform/vprinter/job.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/vprinter/pdf.h"

namespace platform::vprinter {
namespace {

std::string Pending;  // the print so far

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool PdfPrinterReady(const std::string& path) {
  std::string dir = Folder(path);
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(dir.c_str(), W_OK | X_OK) == 0 && !FontFile(false, false).empty();
}

void PdfPrinterWrite(const void* bytes, size_t count) {
  Pending.append(static_cast<const char*>(bytes), count);
}

void PdfPrinterEndPrint(const std::string& path) {
  if (Pending.empty()) return;
  std::string pdf;
  RenderResult r = RenderPrintStream(reinterpret_cast<const uint8_t*>(Pending.data()),
                                     Pending.size(), CommandSet::Detect, pdf);
  std::string().swap(Pending);
  if (r.Ok) WritePdfFile(path, pdf, true);
}

}  // namespace platform::vprinter
