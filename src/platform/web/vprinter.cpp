// The PDF printer in the page: each print is laid out by the virtual
// printer's own interpreters, as prn2pdf lays it out for the terminal, into
// a printable document of the same pages (one sheet a page, each run of
// text where the printer puts it, bold, italic and underlined as it was),
// which the page hands to the browser's print dialog, where Save as PDF
// gives the file.  The browser has the fonts and the PDF writer: the module
// carries neither.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "vprinter/interpreter.h"
#include "platform/web/web.h"
#include "platform/paths.h"

EM_JS(void, WebPrint, (const char* name, const char* html), {
  Module.readerPrint(UTF8ToString(name), UTF8ToString(html));
});

namespace platform::web {
namespace {

using vprinter::kDetect;
using vprinter::InterpretResult;
using vprinter::PageSink;
using vprinter::TextRun;

// Text in HTML, the markup characters escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

std::string Points(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2fpt", v);
  return s;
}

// The pages as HTML, positions in points from each sheet's top left corner.
class HtmlPages final : public PageSink {
 public:
  void BeginPage(double width, double height) override {
    if (width_ == 0) width_ = width, height_ = height;
    body_ += "<section class=\"page\" style=\"width:" + Points(width) + ";height:" + Points(height) + "\">\n";
  }

  void Draw(const TextRun& run) override {
    // The glyphs' baseline about four fifths of the em down its line box.
    body_ += "<span style=\"left:" + Points(run.X) + ";top:" + Points(run.Baseline - run.EmHeight * 0.8) +
             ";font-size:" + Points(run.EmHeight);
    if (run.Bold) body_ += ";font-weight:bold";
    if (run.Italic) body_ += ";font-style:italic";
    if (run.Underline) body_ += ";text-decoration:underline";
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\" data-advance=\"%.3f\" data-em=\"%.3f\">", run.Advance, run.EmHeight);
    body_ += numbers;
    std::string text;
    AppendPrinted(text, run.Text);
    body_ += Escaped(text) + "</span>\n";
  }

  void EndPage() override { body_ += "</section>\n"; }

  std::string Document(const std::string& title) const {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(title) +
           "</title>\n<style>\n"
           "  @page { size: " + Points(width_) + " " + Points(height_) + "; margin: 0; }\n"
           "  html, body { margin: 0; background: #fff; color: #000; }\n"
           "  .page { position: relative; overflow: hidden; break-after: page; }\n"
           "  .page:last-child { break-after: auto; }\n"
           "  .page span { position: absolute; white-space: pre; line-height: 1;\n"
           "               font-family: \"DejaVu Sans Mono\", monospace; }\n"
           "  @media screen { .page { margin: 1em auto; box-shadow: 0 0 4px #888; } }\n"
           "</style>\n</head>\n<body>\n" + body_ +
           // Each character exactly the printer's pitch, whatever the
           // monospace face's own advance.
           "<script>\n"
           "  (function() {\n"
           "    var m = document.createElement('div');\n"
           "    m.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;font:100px \"DejaVu Sans Mono\", monospace';\n"
           "    m.textContent = 'MMMMMMMMMM';\n"
           "    document.body.appendChild(m);\n"
           "    var perEm = m.getBoundingClientRect().width / 1000;\n"
           "    m.remove();\n"
           "    document.querySelectorAll('.page span').forEach(function(s) {\n"
           "      s.style.letterSpacing = (s.dataset.advance - perEm * s.dataset.em) + 'pt';\n"
           "    });\n"
           "  })();\n"
           "</script>\n</body>\n</html>\n";
  }

 private:
  std::string body_;
  double width_ = 0, height_ = 0;
};

class PagePdfPrinter final : public PdfPrinter {
 public:
  // The browser's print dialog is always there.
  bool Ready(const std::string&) override { return true; }

  // True: the page has the print (or it lays out no page); the dialog is
  // the browser's from there on.
  bool EndPrint(const std::string& bytes, const std::string& path, const std::string& title) override {
    HtmlPages pages;
    InterpretResult r =
        vprinter::Interpret(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kDetect, pages);
    if (r.Pages == 0) return true;
    std::string name = platform::BaseName(path);
    WebPrint(name.c_str(), pages.Document(title.empty() ? name : title).c_str());
    return true;
  }
};

}  // namespace

PdfPrinter& PagePrinter() {
  static PagePdfPrinter printer;
  return printer;
}

}  // namespace platform::web
