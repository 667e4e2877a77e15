#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "document/image.h"
#include "imagefile.h"
#include "readercheck.h"
#include "source.h"
#include "web.h"
#include "writer.h"

namespace mkissue {

const char kUsage[] =
    "usage: mkissue build SOURCE -o IMAGE\n"
    "       mkissue pack SOURCE_OR_IMAGE -o PROGRAM [--reader PATH]\n"
    "       mkissue unpack IMAGE -o SOURCE\n"
    "       mkissue dump SOURCE_OR_IMAGE\n"
    "       mkissue stats SOURCE_OR_IMAGE\n"
    "       mkissue web SOURCE_OR_IMAGE -o DIR\n"
    "       mkissue --help | --version\n";

const char kHelp[] =
    "mkissue: builds the magazine's document image from a source, and takes\n"
    "images apart again.\n"
    "\n"
    "  build SOURCE -o IMAGE     compile a source into an image file (166,880 bytes)\n"
    "  pack INPUT -o PROGRAM     write a reader program that carries the issue; INPUT\n"
    "                            is a source or an image; --reader PATH names the\n"
    "                            reader to copy (default: reader beside mkissue)\n"
    "  unpack IMAGE -o SOURCE    write a source that builds the same image again\n"
    "  dump INPUT                list every line: number, kind, decoded text\n"
    "                            (control bytes as {xHH}, \"{\" as {{)\n"
    "  stats INPUT               line and section counts, chunk use, phrase saving\n"
    "\n"
    "THE SOURCE is UTF-8 text. Every line is one line of the issue, except the\n"
    "directive lines that begin with @:\n"
    "  @# text                 a comment\n"
    "  @title TEXT             the issue's title (at most 30 characters)\n"
    "  @heading TEXT           a heading of the section menu (at most 3, 40 each)\n"
    "  @menustyle N            the section menu's style, 1 to 50 (default 1)\n"
    "  @scheme N               the stored colour scheme, 0 to 18 (default 0)\n"
    "  @margin N               the left margin of text lines, 0 to 80 (default 8)\n"
    "  @info TEXT              a line of the info box (at most 10, 58 each)\n"
    "  @output none|print|file|both   what the reader may output (default both)\n"
    "  @phrases on|off         phrase coding of the text (default on)\n"
    "  @section NAME           the next line begins section NAME (at most 56, 40 each)\n"
    "  @picture ansi ... @end  picture lines in ANSI art: ESC[...m or \\e[...m with\n"
    "                          0 1 5 22 25 30-37 39 40-47 49 90-97 100-107\n"
    "  @picture cells ... @end picture lines as runs AA:C*N (attribute AA in hex,\n"
    "                          character C or #HH, count 1-255, *1 may be left out)\n"
    "  @picture plain ... @end picture lines without attributes, as they stand\n"
    "  @picture plain-cells ... @end   the same as runs C*N\n"
    "  @@...                   a text line that begins with @\n"
    "Header texts take {{ and {xHH}; no tabs or emphasis. @title, @menustyle,\n"
    "@scheme, @margin, @output and @phrases are given at most once.\n"
    "\n"
    "In text lines: {b}{/b} bold, {i}{/i} italic, {u}{/u} underline, a tab or\n"
    "{tab} (eight blanks), {~} page mark, {ff} form feed, {{ a \"{\", {xHH} the byte\n"
    "HH (with its meaning: {x06} is bold on), {literal} at the start: a literal\n"
    "line (no phrase codes). A line that begins with -C- is shown on the screen\n"
    "only; [X -P -S:program args]Text names a program to run (-P: no pause after\n"
    "it, -S: no swapping; a colon, a command and the \"]\" are needed).\n"
    "Characters above 126, or byte 1 first, make a line literal by themselves.\n"
    "A \"~\" and the characters whose bytes are control codes of a text line\n"
    "(3-6, 9, 12, 13, 16, 17) cannot stand as characters in one; a text line\n"
    "cannot begin with byte 0 or 27, and decodes to at most 255 characters.\n"
    "In pictures and header texts every character can stand.\n"
    "\n"
    "The phrase table (128 phrases of 2 to 6 characters) is chosen for the issue,\n"
    "and every plain line is stored in the fewest bytes it allows.\n"
    "\n"
    "Errors are reported as FILE:LINE:COLUMN: message (exit code 1, no image\n"
    "written); usage errors exit with 2.\n";

namespace {

bool ReadFile(const std::string& path, std::string& data, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  data.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    error = path + ": read error";
    return false;
  }
  return true;
}

// Writes beside the target and renames, so that a failed run leaves
// whatever was there before.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t w = write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += w;
    left -= size_t(w);
  }
  mode_t mask = umask(0);
  umask(mask);
  if (ok && fchmod(fd, mode & ~mask) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = path + ": " + std::strerror(errno);
    unlink(temp.c_str());
  }
  return ok;
}

void Report(const std::string& message) { std::fprintf(stderr, "mkissue: %s\n", message.c_str()); }

// An image file, by its chunk count byte: a source cannot begin with byte
// 2, which is no character of a source.  The size is checked later, so that
// a cut or lengthened image is reported as one and not as a bad source.
bool LooksLikeImage(const std::string& data) { return !data.empty() && uint8_t(data[0]) == 2; }

// A program file (the reader, packed or not) given where a source or an
// image belongs.
bool LooksLikeProgram(std::string_view data) { return data.starts_with("\x7F" "ELF"); }

// The image an input names: the file itself, or the image its source builds.
bool LoadImage(const std::string& path, bool sourceAllowed, std::vector<uint8_t>& image) {
  std::string data, error;
  if (!ReadFile(path, data, error)) {
    Report(error);
    return false;
  }
  if (LooksLikeProgram(data)) {
    Report(path + ": a program, not a source or an image");
    return false;
  }
  if (LooksLikeImage(data) || !sourceAllowed) {
    image.assign(data.begin(), data.end());
    if (image.size() == document::kImageSize) error = ReaderCheck(image);
    ImageContents contents;
    if (error.empty() && ReadImage(image, contents, error)) error = CompareWithReader(image, contents);
    if (!error.empty()) {
      Report(path + ": " + error);
      return false;
    }
    return true;
  }
  std::vector<std::string> messages;
  if (!CompileSource(path, data, image, messages)) {
    for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
    return false;
  }
  return true;
}

struct Args {
  std::string Command;
  std::vector<std::string> Inputs;
  std::string Output;
  std::string Reader;
  bool HasOutput = false;
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "mkissue: %s\n%s", message.c_str(), kUsage);
  return 2;
}

std::string SelfDirectory() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string self(buf, size_t(n));
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

// Whether two names are one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool CompileSource(const std::string& fileName, const std::string& source, std::vector<uint8_t>& image,
                   std::vector<std::string>& messages) {
  auto format = [&](const Diagnostic& d) {
    if (d.Line == 0) return "mkissue: " + fileName + ": " + d.Message;
    return fileName + ":" + std::to_string(d.Line) + ":" + std::to_string(d.Column) + ": " + d.Message;
  };
  ParseResult parsed = ParseSource(source);
  for (const Diagnostic& d : parsed.Errors) messages.push_back(format(d));
  if (!parsed.Errors.empty()) return false;
  BuildOutput built = BuildImage(parsed.Result);
  for (const Diagnostic& d : built.Errors) messages.push_back(format(d));
  if (!built.Errors.empty()) return false;
  std::string fault = VerifyImage(parsed.Result, built.Image);
  if (!fault.empty()) {
    messages.push_back("mkissue: " + fileName + ": internal fault, the image does not decode as built: " + fault);
    return false;
  }
  image = std::move(built.Image);
  return true;
}

std::string VerifyImage(const Issue& issue, const std::vector<uint8_t>& image) {
  ImageContents contents;
  std::string error;
  if (!ReadImage(image, contents, error)) return error;
  Issue back = IssueFromImage(contents);
  if (back.Title != issue.Title || back.Headings != issue.Headings || back.InfoLines != issue.InfoLines ||
      back.MenuStyle != issue.MenuStyle || back.Scheme != issue.Scheme || back.Margin != issue.Margin ||
      back.Output != issue.Output || back.PhraseCoding != issue.PhraseCoding ||
      back.Sections.size() != issue.Sections.size())
    return "header";
  for (size_t i = 0; i < issue.Sections.size(); ++i)
    if (back.Sections[i].Name != issue.Sections[i].Name || back.Sections[i].FirstLine != issue.Sections[i].FirstLine)
      return "section " + std::to_string(i + 1);
  if (back.Lines.size() != issue.Lines.size()) return "line count";
  for (size_t n = 0; n < issue.Lines.size(); ++n) {
    const Line& a = issue.Lines[n];
    StoredLine expect;
    expect.Kind = a.Kind;
    expect.Text = a.Text;
    expect.Runs = a.Runs;
    if (contents.Lines[n].Kind != a.Kind || DecodedText(contents.Lines[n]) != DecodedText(expect))
      return "line " + std::to_string(n + 1);
  }
  return CompareWithReader(image, contents);
}

std::vector<uint8_t> PackProgram(const std::vector<uint8_t>& reader, const std::vector<uint8_t>& image) {
  size_t keep = reader.size();
  document::PackTrailer old;
  if (keep >= sizeof old + document::kImageSize) {
    std::memcpy(&old, reader.data() + keep - sizeof old, sizeof old);
    if (std::memcmp(old.Magic, document::kPackMagic, sizeof old.Magic) == 0 && old.ImageSize == document::kImageSize)
      keep -= sizeof old + document::kImageSize;
  }
  std::vector<uint8_t> out(reader.begin(), reader.begin() + long(keep));
  out.insert(out.end(), image.begin(), image.end());
  document::PackTrailer trailer{};
  std::memcpy(trailer.Magic, document::kPackMagic, sizeof trailer.Magic);
  trailer.ImageSize = uint32_t(document::kImageSize);
  trailer.Reserved = 0;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(&trailer);
  out.insert(out.end(), t, t + sizeof trailer);
  return out;
}

int RunCommand(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  Args a;
  a.Command = argv[1];
  if (a.Command == "web") return RunWeb(argc, argv);
  if (a.Command == "--help" || a.Command == "-h" || a.Command == "help") {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (a.Command == "--version") {
    std::fputs("mkissue " MAG_VERSION "\n", stdout);
    return 0;
  }
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-o" || arg == "--reader") {
      if (i + 1 >= argc) return Usage(std::string(arg) + " needs a file name");
      if (arg == "-o") {
        if (a.HasOutput) return Usage("-o given twice");
        a.Output = argv[++i];
        a.HasOutput = true;
      } else {
        a.Reader = argv[++i];
      }
    } else if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + std::string(arg));
    } else {
      a.Inputs.emplace_back(arg);
    }
  }
  bool needsOutput = a.Command == "build" || a.Command == "unpack" || a.Command == "pack";
  if (!needsOutput && a.Command != "dump" && a.Command != "stats") return Usage("unknown command " + a.Command);
  if (a.Inputs.size() != 1) return Usage(a.Command + " takes one input file");
  if (needsOutput && !a.HasOutput) return Usage(a.Command + " needs -o FILE");
  if (!needsOutput && a.HasOutput) return Usage(a.Command + " writes to standard output; it takes no -o");
  if (!a.Reader.empty() && a.Command != "pack") return Usage("--reader is for pack");
  const std::string& input = a.Inputs[0];
  std::string error;
  // Writing over the input would lose it: a source's comments and layout
  // do not come back from its image.
  if (needsOutput && SameFile(input, a.Output)) {
    Report(a.Output + ": the output would replace the input " + input);
    return 1;
  }

  if (a.Command == "build") {
    std::string source;
    if (!ReadFile(input, source, error)) {
      Report(error);
      return 1;
    }
    if (LooksLikeImage(source)) {
      Report(input + ": an image, not a source (unpack makes a source of it)");
      return 1;
    }
    if (LooksLikeProgram(source)) {
      Report(input + ": a program, not a source");
      return 1;
    }
    std::vector<uint8_t> image;
    std::vector<std::string> messages;
    if (!CompileSource(input, source, image, messages)) {
      for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
      return 1;
    }
    if (!WriteFileAtomic(a.Output, image.data(), image.size(), 0666, error)) {
      Report(error);
      return 1;
    }
    return 0;
  }

  std::vector<uint8_t> image;
  if (!LoadImage(input, a.Command != "unpack", image)) return 1;
  if (a.Command == "pack") {
    std::string readerPath = a.Reader.empty() ? SelfDirectory() + "/reader" : a.Reader;
    std::string reader;
    if (!ReadFile(readerPath, reader, error)) {
      Report("the reader program: " + error);
      return 1;
    }
    if (!LooksLikeProgram(reader)) {
      Report("the reader program: " + readerPath + " is not a program");
      return 1;
    }
    std::vector<uint8_t> program = PackProgram(std::vector<uint8_t>(reader.begin(), reader.end()), image);
    if (!WriteFileAtomic(a.Output, program.data(), program.size(), 0777, error)) {
      Report(error);
      return 1;
    }
    return 0;
  }
  ImageContents contents;
  ReadImage(image, contents, error);
  if (a.Command == "unpack") {
    std::string source = UnpackSource(contents);
    if (!WriteFileAtomic(a.Output, source.data(), source.size(), 0666, error)) {
      Report(error);
      return 1;
    }
    return 0;
  }
  std::string text;
  if (a.Command == "dump") {
    std::vector<std::string> texts;
    for (ReaderLine& line : ReaderLines(image)) texts.push_back(std::move(line.Text));
    text = DumpImage(contents, &texts);
  } else {
    text = ImageStats(contents);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace mkissue
