// mkissue web INPUT -o DIR (a source, an image or a reader program): a folder that any static web server serves, and
// that also opens from the disk: index.html (the page, titled with the
// issue's title, with the issue's text as plain HTML for search engines and
// screen readers), reader.js (the reader with its WebAssembly inside) and
// issue.js (the document image).
//
// The reader module and the page come from the web build: mkissue takes them
// from web/ beside itself, where scripts/build-web puts them, or from
// share/magazine/web/ where they are installed.
#include "web.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "document/image.h"
#include "imagefile.h"
#include "outputfile/outputfile.h"
#include "program.h"
#include "platform/cp437.h"
#include "readercheck.h"

namespace mkissue {
namespace {

void Fail(const std::string& message) { std::fprintf(stderr, "mkissue: %s\n", message.c_str()); }

bool Read(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string SelfFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, size_t(n));
  return exe.substr(0, exe.rfind('/'));
}

std::string Base64(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = uint32_t(data[i]) << 16;
    if (i + 1 < data.size()) v |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= data[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// Code page 437 text as HTML: the markup characters escaped.
std::string Html(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    uint8_t b = uint8_t(c);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (b < 0x20) out += ' ';
    else platform::AppendUtf8(out, platform::kCp437ToUnicode[b]);
  }
  return out;
}

// A text line as a reader reads it: the emphasis codes and page marks left
// out, the screen-only mark and a program marker's command taken off.
std::string Words(std::string text) {
  if (text.starts_with("-C-")) text.erase(0, 3);
  if (text.starts_with("[X")) {
    size_t close = text.find(']');
    if (close != std::string::npos) text.erase(0, close + 1);
  }
  std::string out;
  for (char c : text) {
    uint8_t b = uint8_t(c);
    if (c == '~' || (b < 0x20 && b != 0x09 && b != 0x0C)) continue;
    out += b < 0x20 ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string IssueText(const Issue& issue, const std::vector<ReaderLine>& lines) {
  std::string out = "<h1>" + Html(issue.Title) + "</h1>\n";
  for (const std::string& h : issue.Headings) out += "<p>" + Html(h) + "</p>\n";
  size_t next = 0;
  bool open = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    while (next < issue.Sections.size() && size_t(issue.Sections[next].FirstLine) == n + 1) {
      if (open) out += "</pre>\n";
      out += "<h2>" + Html(issue.Sections[next++].Name) + "</h2>\n<pre>";
      open = true;
    }
    if (!open) {
      out += "<pre>";
      open = true;
    }
    if (lines[n].Kind == LineKind::Picture || lines[n].Kind == LineKind::PictureNoAttr) continue;
    out += Html(Words(lines[n].Text)) + "\n";
  }
  if (open) out += "</pre>\n";
  return out;
}

// The folder holding the web edition (reader.js and page.html): web/ beside
// mkissue in a build tree, share/magazine/web/ beside bin/ when installed.
// Empty, with the places looked at, when neither holds it.
std::string WebEditionFolder(std::string& looked) {
  std::string self = SelfFolder();
  std::string prefix = self.substr(0, self.rfind('/'));
  const std::string places[] = {self + "/web/", prefix + "/share/magazine/web/"};
  for (const std::string& place : places) {
    if (access((place + "reader.js").c_str(), R_OK) == 0 && access((place + "page.html").c_str(), R_OK) == 0)
      return place;
  }
  looked = places[0] + " and " + places[1];
  return "";
}

}  // namespace

std::string FillPage(std::string_view page, std::string_view title, std::string_view text) {
  std::string out;
  out.reserve(page.size() + 2 * title.size() + text.size());
  bool textPlaced = false;
  for (size_t i = 0; i < page.size();) {
    size_t at = page.find('@', i);
    if (at == std::string_view::npos) at = page.size();
    out.append(page.substr(i, at - i));
    std::string_view rest = page.substr(at);
    if (rest.empty()) break;
    if (rest.starts_with("@TITLE@")) {
      out.append(title);
      i = at + 7;
    } else if (!textPlaced && rest.starts_with("@TEXT@")) {
      out.append(text);
      textPlaced = true;
      i = at + 6;
    } else {
      out += '@';
      i = at + 1;
    }
  }
  return out;
}

int RunWeb(int argc, char** argv) {
  std::string input, dir;
  bool haveOutput = false;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-o" && i + 1 < argc && !haveOutput) {
      dir = argv[++i];
      haveOutput = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "mkissue: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    } else if (input.empty()) {
      input = arg;
    } else {
      std::fprintf(stderr, "mkissue: web takes one input file\n%s", kUsage);
      return 2;
    }
  }
  if (input.empty() || !haveOutput || dir.empty()) {
    std::fprintf(stderr, "mkissue: web needs INPUT -o DIR\n%s", kUsage);
    return 2;
  }

  std::string data;
  if (!Read(input, data)) {
    Fail(input + ": " + std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> image;
  if (!data.empty() && uint8_t(data[0]) == 2) {
    image.assign(data.begin(), data.end());
  } else if (IsProgram(std::vector<uint8_t>(data.begin(), data.end()))) {
    std::vector<uint8_t> program(data.begin(), data.end());
    std::optional<FilePlace> place = FindIssue(program);
    if (!place) {
      Fail(input + ": a program without an issue");
      return 1;
    }
    image.assign(program.begin() + long(place->Offset), program.begin() + long(place->Offset + place->Size));
  } else {
    std::vector<std::string> messages;
    if (!CompileSource(input, data, image, messages)) {
      for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
      return 1;
    }
  }
  ImageContents contents;
  std::string error;
  if (!ReadImage(image, contents, error)) {
    Fail(input + ": " + error);
    return 1;
  }
  std::string fault = ReaderCheck(image);
  if (!fault.empty()) {
    Fail(input + ": " + fault);
    return 1;
  }

  std::string looked, assets = WebEditionFolder(looked);
  if (assets.empty()) {
    Fail("the web edition (reader.js and page.html) is not installed: looked for in " + looked);
    return 1;
  }
  std::string module, page;
  if (!Read(assets + "reader.js", module) || !Read(assets + "page.html", page)) {
    Fail(assets + ": reader.js or page.html cannot be read");
    return 1;
  }
  Issue issue = IssueFromImage(contents);
  std::string title = Html(issue.Title);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  while (!title.empty() && title.front() == ' ') title.erase(0, 1);
  std::string html = FillPage(page, title, IssueText(issue, ReaderLines(image)));
  std::string issueScript = "var READER_ISSUE_IMAGE = \"" + Base64(image) + "\";\n";

  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    Fail(dir + ": " + std::strerror(errno));
    return 1;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Fail(dir + ": not a folder");
    return 1;
  }
  for (const auto& [name, bytes] : {std::pair<const char*, const std::string*>{"reader.js", &module},
                                    {"issue.js", &issueScript}, {"index.html", &html}}) {
    // The names in the folder are mkissue's own: whatever stands at one is
    // replaced, never written through.
    if (!outputfile::WriteReplacing(dir + "/" + name, bytes->data(), bytes->size(), 0666, error)) {
      Fail(error);
      return 1;
    }
  }
  return 0;
}

}  // namespace mkissue
