// mkissue web INPUT -o DIR (a source, an image or a reader program): a folder that any static web server serves, and
// that also opens from the disk: index.html (the page, titled with the
// issue's title, with the issue's text as plain HTML for search engines and
// screen readers), reader.js (the reader with its WebAssembly inside) and
// issue.js (the document image).  With -o FILE.html, the same page with
// the two scripts inside it, as one file.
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
#include <strings.h>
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
  // readlink adds no terminating zero, so the string is made from the returned length. If the link
  // can't be read, the current folder is used.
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
    // Three bytes fill 24 bits, read off as four 6-bit digits; absent bytes count as zero and
    // their digits become "=". The single byte 02 gives v = 0x020000, digits 0 and 32, so "Ag==".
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

// Code page 437 text as HTML: every character as the PC shows it (the
// control bytes too, as its smiley and the rest), the markup escaped.
std::string Html(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    uint8_t b = uint8_t(c);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else platform::AppendUtf8(out, platform::kCp437ToUnicode[b]);
  }
  return out;
}

// A document line as T writes it (margin, page marks as blanks, the
// emphasis codes' places), with the emphasis as HTML's: each change closes
// the open tags and opens those that hold, so that overlapping codes still
// nest; a line closes what it opened.
std::string LineHtml(const std::string& margin, const std::string& text) {
  static const char* const kTags[3] = {"b", "i", "u"};
  bool on[3] = {false, false, false}, open[3] = {false, false, false};
  std::string out;
  auto settle = [&] {
    int keep = 0;  // the open tags that stay, outermost first
    while (keep < 3 && open[keep] == on[keep]) ++keep;
    for (int t = 2; t >= keep; --t)
      if (open[t]) out += std::string("</") + kTags[t] + ">", open[t] = false;
    for (int t = keep; t < 3; ++t)
      if (on[t]) out += std::string("<") + kTags[t] + ">", open[t] = true;
  };
  std::string sent = (margin + text).substr(0, 255);
  std::string run;
  for (char c : sent) {
    uint8_t b = uint8_t(c);
    int tag = b == 6 || b == 5 ? 0 : b == 16 || b == 17 ? 1 : b == 3 || b == 4 ? 2 : -1;
    if (tag >= 0) {
      out += Html(run);
      run.clear();
      on[tag] = b == 6 || b == 16 || b == 3;
      settle();
    } else if (b == 12) {
      run += ' ';
    } else if (b != 126) {
      run += c;
    }
  }
  out += Html(run);
  on[0] = on[1] = on[2] = false;
  settle();
  return out;
}

// The issue's text for search engines, screen readers and a page without
// scripts: the title, the headings, the info box, then every line in
// reading order as T writes it (pictures too), under its section's heading.
std::string IssueText(const Issue& issue, const std::vector<ReaderLine>& lines) {
  std::string out = "<h1>" + Html(issue.Title) + "</h1>\n";
  for (const std::string& h : issue.Headings) out += "<p>" + Html(h) + "</p>\n";
  if (!issue.InfoLines.empty()) {
    out += "<aside aria-label=\"About this issue\"><pre>";
    for (const std::string& l : issue.InfoLines) out += Html(l) + "\n";
    out += "</pre></aside>\n";
  }
  const std::string margin(size_t(issue.Margin), ' ');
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
    bool picture = lines[n].Kind == LineKind::Picture || lines[n].Kind == LineKind::PictureNoAttr;
    if (!picture && lines[n].Text.starts_with("-C-")) continue;  // the screen's alone, as T leaves it
    out += LineHtml(margin, lines[n].Text) + "\n";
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

// A script's text inside the page: nothing in it may end the script element
// or open HTML's comment, which changes where a script ends.
std::string Inline(std::string script) {
  std::string out = "<script>";
  for (size_t i = 0; i < script.size(); ++i) {
    out += script[i];
    if (script[i] != '<') continue;
    std::string_view rest = std::string_view(script).substr(i + 1);
    bool closing = rest.size() >= 7 && rest[0] == '/' && strncasecmp(rest.data() + 1, "script", 6) == 0;
    if (closing || rest.starts_with("!--")) out += '\\';
  }
  return out + "</script>";
}

// The page with its scripts inside it: one file, for any server or the disk.
bool Embed(std::string& html, const std::string& issueScript, const std::string& module) {
  for (const auto& [tag, script] : {std::pair<std::string_view, const std::string*>{"<script src=\"issue.js\"></script>", &issueScript},
                                    {"<script src=\"reader.js\"></script>", &module}}) {
    size_t at = html.find(tag);
    if (at == std::string::npos) return false;
    html.replace(at, tag.size(), Inline(*script));
  }
  return true;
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

namespace {

// Reads web's INPUT and -o DIR. Returns the exit code when they are wrong.
std::optional<int> ParseWebArgs(int argc, char** argv, std::string& input, std::string& dir) {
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
  return std::nullopt;
}

// The issue's image from an image, a program carrying one, or a source;
// checked as the reader would check it.
bool LoadWebImage(const std::string& input, std::vector<uint8_t>& image, ImageContents& contents) {
  std::string data;
  if (!Read(input, data)) {
    Fail(input + ": " + std::strerror(errno));
    return false;
  }
  if (!data.empty() && uint8_t(data[0]) == 2) {
    image.assign(data.begin(), data.end());
  } else if (IsProgram(std::vector<uint8_t>(data.begin(), data.end()))) {
    std::vector<uint8_t> program(data.begin(), data.end());
    std::optional<FilePlace> place = FindIssue(program);
    if (!place) {
      Fail(input + ": a program without an issue");
      return false;
    }
    image.assign(program.begin() + long(place->Offset), program.begin() + long(place->Offset + place->Size));
  } else {
    std::vector<std::string> messages;
    if (!CompileSource(input, data, image, messages)) {
      for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
      return false;
    }
  }
  std::string error;
  if (!ReadImage(image, contents, error)) {
    Fail(input + ": " + error);
    return false;
  }
  std::string fault = ReaderCheck(image);
  if (!fault.empty()) {
    Fail(input + ": " + fault);
    return false;
  }
  return true;
}

struct WebFiles {
  std::string Assets;  // the folder reader.js and page.html came from
  std::string Module, Html, IssueScript;
};

int WriteOnePage(const std::string& path, WebFiles& files) {
  if (!Embed(files.Html, files.IssueScript, files.Module)) {
    Fail(files.Assets + "page.html: no places for the scripts");
    return 1;
  }
  // A name the user gave: the same rule as -o everywhere.
  std::string error;
  if (!outputfile::WriteOutput(path, files.Html.data(), files.Html.size(), 0666, error)) {
    Fail(error);
    return 1;
  }
  return 0;
}

int WriteFolder(const std::string& dir, const WebFiles& files) {
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    Fail(dir + ": " + std::strerror(errno));
    return 1;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Fail(dir + ": not a folder");
    return 1;
  }
  std::string error;
  for (const auto& [name, bytes] : {std::pair<const char*, const std::string*>{"reader.js", &files.Module},
                                    {"issue.js", &files.IssueScript}, {"index.html", &files.Html}}) {
    // The names in the folder are mkissue's own: whatever stands at one is
    // replaced, never written through.
    if (!outputfile::WriteReplacing(dir + "/" + name, bytes->data(), bytes->size(), 0666, error)) {
      Fail(error);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int RunWeb(int argc, char** argv) {
  std::string input, dir;
  if (std::optional<int> code = ParseWebArgs(argc, argv, input, dir)) return *code;
  std::vector<uint8_t> image;
  ImageContents contents;
  if (!LoadWebImage(input, image, contents)) return 1;

  WebFiles files;
  std::string looked;
  files.Assets = WebEditionFolder(looked);
  if (files.Assets.empty()) {
    Fail("the web edition (reader.js and page.html) is not installed: looked for in " + looked);
    return 1;
  }
  std::string page;
  if (!Read(files.Assets + "reader.js", files.Module) || !Read(files.Assets + "page.html", page)) {
    Fail(files.Assets + ": reader.js or page.html cannot be read");
    return 1;
  }
  Issue issue = IssueFromImage(contents);
  std::string title = Html(issue.Title);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  while (!title.empty() && title.front() == ' ') title.erase(0, 1);
  files.Html = FillPage(page, title, IssueText(issue, ReaderLines(image)));
  files.IssueScript = "var READER_ISSUE_IMAGE = \"" + Base64(image) + "\";\n";

  // A name ending in .html: the one page, the scripts inside it.
  if (dir.size() > 5 && dir.compare(dir.size() - 5, 5, ".html") == 0) return WriteOnePage(dir, files);
  return WriteFolder(dir, files);
}

}  // namespace mkissue
