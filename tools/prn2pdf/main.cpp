// prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title
// TEXT]: a captured printer stream as a PDF, laid out by the virtual
// printer's interpreters.  The reader's PDF printer runs it with --keep,
// --bytes and the title on each print.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "outputfile/outputfile.h"
#include "vprinter/pdf.h"

using namespace vprinter;

namespace {

const char kUsage[] = "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep] [--bytes N] [--title TEXT]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The whole of fd, but never more than limit + 1 bytes.  False on a read
// error (errno tells).
bool ReadStream(int fd, uint64_t limit, std::string& data) {
  struct stat st;
  uint64_t expect = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
  if (limit != UINT64_MAX) expect = std::min<uint64_t>(limit + 1, uint64_t(1) << 26);
  data.reserve(size_t(expect));
  char chunk[65536];
  while (limit == UINT64_MAX || data.size() <= limit) {
    size_t want = sizeof chunk;
    if (limit != UINT64_MAX && limit + 1 - data.size() < want) want = size_t(limit + 1 - data.size());
    ssize_t n = read(fd, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    data.append(chunk, size_t(n));
  }
  return true;
}

// Writes the PDF as it comes through the project's output-file rule.
class FileOutput : public vprinter::PdfOutput {
 public:
  FileOutput(const std::string& path, bool keep) : path_(path), keep_(keep) {}
  bool Begin() override { return file_.Open(path_, 0666, keep_, error_); }
  bool Write(const void* data, size_t size) override { return file_.Write(data, size); }
  // The PDF under its name (the one taken in name), else nothing; a write
  // that failed on the way is reported here.
  bool Finish(std::string& name) { return error_.empty() && file_.Commit(name, error_); }
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  bool keep_;
  outputfile::OutputFile file_;
  std::string error_;
};

// "2 prints: Epson ESC/P, HP PCL narrowed to 12 cpi": each print's command
// set, and the pitch it was narrowed to when its lines were wider than the
// paper; prints alike counted together, in the order they first come.
std::string Prints(const InterpretResult& layout) {
  std::vector<PrintKind> kinds;
  for (const PrintKind& k : layout.Kinds) {
    auto same = std::find_if(kinds.begin(), kinds.end(), [&](const PrintKind& o) {
      return o.Set == k.Set && o.NarrowedTo == k.NarrowedTo;
    });
    if (same == kinds.end())
      kinds.push_back(k);
    else
      same->Count += k.Count;
  }
  std::string text = std::to_string(layout.Prints) + (layout.Prints == 1 ? " print:" : " prints:");
  const char* sep = " ";
  for (const PrintKind& k : kinds) {
    text += sep;
    if (k.Count > 1) text += std::to_string(k.Count) + " ";
    text += k.Set == PrinterLanguage::Hp ? "HP PCL" : "Epson ESC/P";
    if (k.NarrowedTo) text += " narrowed to " + std::to_string(k.NarrowedTo) + " cpi";
    sep = ", ";
  }
  return text;
}

// lpt1.prn gives lpt1.pdf; a name that would stay the same gets .pdf added.
std::string DefaultOutput(const std::string& in) {
  size_t slash = in.rfind('/');
  size_t dot = in.rfind('.');
  std::string out = in;
  // Only a dot inside the last path part, and not at its start, begins an extension: "a.b/file"
  // gives "a.b/file.pdf" and ".prn" gives ".prn.pdf". "x.pdf" becomes "x.pdf.pdf", so the input is
  // not overwritten by default.
  if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1))
    out = in.substr(0, dot);
  out += ".pdf";
  return out == in ? in + ".pdf" : out;
}

struct Options {
  std::string In, Out, Title;
  StreamLanguage Set = kDetect;
  bool Keep = false;
  uint64_t Bytes = UINT64_MAX;  // the stream's length, when given
};

int Help() {
  std::fputs(kUsage, stdout);
  std::printf(
      "Lays out a captured Epson ESC/P or HP PCL printer stream (FILE, or - for\n"
      "standard input) as a PDF: OUT.pdf, or FILE with .pdf for its extension.\n"
      "Without --epson or --hp each print's command set is told from its escape\n"
      "sequences.  Several prints appended in FILE each begin a new page.\n"
      "With --keep an existing OUT.pdf is left alone and the first free name of\n"
      "OUT-2.pdf, OUT-3.pdf, ... is taken instead.  A device or FIFO is written\n"
      "into; a symbolic link has the file it names replaced.\n"
      "With --bytes the stream is N bytes long: one that ends early (its writer\n"
      "was stopped) or goes on is not laid out.  --title gives the PDF its title.\n"
      "A print with lines wider than the paper is laid out whole at 12 characters\n"
      "per inch, or 17 when that is not enough; the summary line says so.\n"
      "Exit status: 0 written, 1 not written, 2 bad usage, 3 no monospace font.\n");
  return 0;
}

// Reads the command line into o. Returns the exit code when it settles the
// run (bad usage, --help, --version).
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
  bool titled = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o") {
      if (++i >= argc || !o.Out.empty()) return Usage();
      o.Out = argv[i];
    } else if (a == "--epson" || a == "--hp") {
      if (o.Set != kDetect) return Usage();
      o.Set = a == "--hp" ? PrinterLanguage::Hp : PrinterLanguage::Epson;
    } else if (a == "--keep") {
      o.Keep = true;
    } else if (a == "--title") {
      if (++i >= argc || titled) return Usage();
      o.Title = argv[i];
      titled = true;
    } else if (a == "--bytes") {
      if (++i >= argc || o.Bytes != UINT64_MAX) return Usage();
      std::string n = argv[i];
      if (n.empty() || n.size() > 15 || n.find_first_not_of("0123456789") != std::string::npos) return Usage();
      o.Bytes = std::stoull(n);
    } else if (a == "-h" || a == "--help") {
      return Help();
    } else if (a == "--version") {
      std::fputs("prn2pdf " MAG_VERSION "\n", stdout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage();
    } else {
      if (!o.In.empty()) return Usage();
      o.In = a;
    }
  }
  if (o.In.empty() || (o.Out.empty() && o.In == "-")) return Usage();
  if (o.Out.empty()) o.Out = DefaultOutput(o.In);
  return std::nullopt;
}

// The stream, whole and of the length given; false (reported) otherwise.
bool LoadStream(const Options& o, std::string& stream) {
  const std::string& in = o.In;
  int fd = in == "-" ? 0 : open(in.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || !ReadStream(fd, o.Bytes, stream)) {
    std::fprintf(stderr, "prn2pdf: cannot read %s: %s\n", in.c_str(), std::strerror(errno));
    return false;
  }
  if (fd > 0) close(fd);
  if (o.Bytes != UINT64_MAX && stream.size() != o.Bytes) {
    if (stream.size() < o.Bytes)
      std::fprintf(stderr, "prn2pdf: %s: cut short after %zu of %llu bytes\n", in.c_str(), stream.size(),
                   static_cast<unsigned long long>(o.Bytes));
    else
      std::fprintf(stderr, "prn2pdf: %s: longer than %llu bytes\n", in.c_str(),
                   static_cast<unsigned long long>(o.Bytes));
    return false;
  }
  return true;
}

// The summary never goes into the PDF: with -o /dev/stdout it is an error
// output's line.
void Summarise(const std::string& written, const InterpretResult& layout) {
  struct stat pdfFile, stdOut;
  bool intoStdout = stat(written.c_str(), &pdfFile) == 0 && fstat(1, &stdOut) == 0 &&
                    pdfFile.st_dev == stdOut.st_dev && pdfFile.st_ino == stdOut.st_ino;
  std::fprintf(intoStdout ? stderr : stdout, "%s: %d %s, %s\n", written.c_str(), layout.Pages,
               layout.Pages == 1 ? "page" : "pages", Prints(layout).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (std::optional<int> code = ParseOptions(argc, argv, o)) return *code;
  std::string stream;
  if (!LoadStream(o, stream)) return 1;
  // Told apart from other failures: the system, not the stream, is at fault.
  if (FontFile(false, false).empty()) {
    std::fprintf(stderr, "prn2pdf: no monospace font found\n");
    return 3;
  }
  // Stopped on the way, it leaves nothing of the PDF behind.
  outputfile::RemoveTemporariesOnSignals();
  FileOutput file(o.Out, o.Keep);
  RenderResult r =
      RenderPrintStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), o.Set, file, o.Title);
  std::string written;
  if ((r.Ok || r.OutputFailed) && !file.Finish(written)) {
    std::fprintf(stderr, "prn2pdf: cannot write %s\n", file.Error().c_str());
    return 1;
  }
  if (!r.Ok) {
    std::fprintf(stderr, "prn2pdf: %s: %s\n", o.In.c_str(), r.Error.c_str());
    return 1;
  }
  Summarise(written, r.Layout);
  return 0;
}
