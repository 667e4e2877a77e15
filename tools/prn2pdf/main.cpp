// prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep]: a captured printer
// stream as a PDF, laid out by the virtual printer's interpreters.  The
// reader's PDF printer runs it with --keep on each print.
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/vprinter/pdf.h"

using namespace platform::vprinter;

namespace {

// Reads the arguments, loads the whole printer stream into memory, renders it to a PDF string and
// writes that out. The output file is not touched until the stream has been read, a font found and
// the rendering has succeeded. Each failure prints to standard error and returns its own exit
// status from main, with 2 coming from Usage. On success one line on standard output gives the
// name written and the counts.
int Usage() {
  std::fprintf(stderr, "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep]\n");
  return 2;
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

}  // namespace

int main(int argc, char** argv) {
  std::string in, out;
  CommandSet set = CommandSet::Detect;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o") {
      if (++i >= argc || !out.empty()) return Usage();
      out = argv[i];
    } else if (a == "--epson" || a == "--hp") {
      // A second command set option is refused, even when it repeats the first.
      if (set != CommandSet::Detect) return Usage();
      set = a == "--hp" ? CommandSet::Hp : CommandSet::Epson;
    } else if (a == "--keep") {
      keep = true;
    } else if (a == "-h" || a == "--help") {
      std::printf(
          "usage: prn2pdf FILE [-o OUT.pdf] [--epson|--hp] [--keep]\n"
          "Lays out a captured Epson ESC/P or HP PCL printer stream (FILE, or - for\n"
          "standard input) as a PDF: OUT.pdf, or FILE with .pdf for its extension.\n"
          "Without --epson or --hp each print's command set is told from its escape\n"
          "sequences.  Several prints appended in FILE each begin a new page.\n"
          "With --keep an existing OUT.pdf is left alone and the first free name of\n"
          "OUT-2.pdf, OUT-3.pdf, ... is taken instead.\n"
          "Exit status: 0 written, 1 not written, 2 bad usage, 3 no monospace font.\n");
      return 0;
    } else if (a == "--version") {
      // MAG_VERSION is joined to the literals beside it, so the build must define it as a quoted
      // string.
      std::fputs("prn2pdf " MAG_VERSION "\n", stdout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage();
    } else {
      // A lone "-" also arrives here, as the name for standard input.
      if (!in.empty()) return Usage();
      in = a;
    }
  }
  // Standard input has no name to derive an output from, so it needs -o.
  if (in.empty() || (out.empty() && in == "-")) return Usage();
  if (out.empty()) out = DefaultOutput(in);

  std::string stream;
  if (in == "-") {
    // Stream buffer iterators take every byte as it is; formatted reading would skip white space.
    stream.assign(std::istreambuf_iterator<char>(std::cin.rdbuf()), {});
  } else {
    std::ifstream file(in, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "prn2pdf: cannot read %s: %s\n", in.c_str(), std::strerror(errno));
      return 1;
    }
    stream.assign(std::istreambuf_iterator<char>(file), {});
  }
  // Told apart from other failures: the system, not the stream, is at fault.
  if (FontFile(false, false).empty()) {
    std::fprintf(stderr, "prn2pdf: no monospace font found\n");
    return 3;
  }
  std::string pdf;
  RenderResult r = RenderPrintStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                     set, pdf);
  if (!r.Ok) {
    std::fprintf(stderr, "prn2pdf: %s: %s\n", in.c_str(), r.Error.c_str());
    return 1;
  }
  // With --keep the name written may differ from out, so the summary prints the returned one. An
  // empty name means failure.
  std::string written = WritePdfFile(out, pdf, keep);
  if (written.empty()) {
    std::fprintf(stderr, "prn2pdf: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %d %s, %d %s (%s)\n", written.c_str(), r.Layout.Prints,
              r.Layout.Prints == 1 ? "print" : "prints", r.Layout.Pages,
              r.Layout.Pages == 1 ? "page" : "pages",
              r.Layout.FirstSet == CommandSet::Hp ? "HP PCL" : "Epson ESC/P");
  return 0;
}
