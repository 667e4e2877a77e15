#include "cli.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "document/image.h"
#include "imagefile.h"
#include "outputfile/outputfile.h"
#include "program.h"
#include "readercheck.h"
#include "web.h"
#include "styles.h"
#include "text.h"
#include "view.h"
#include "writer.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace mkissue {

using outputfile::WriteOutput;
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
  // fread returns 0 both at the end and on an error, so ferror has to be asked, and before the
  // close. A folder can be opened this way on Linux and is caught here. An empty file is a success
  // with empty data.
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    error = path + ": read error";
    return false;
  }
  return true;
}

void Report(const std::string& message) { PrintMessage("mkissue: " + message); }

// Text for standard output, all of it or an error said: a full disk or a
// closed pipe is no success.  Gives the exit code.
int WriteStdout(std::string_view text) {
  errno = 0;
  bool whole = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && whole && !std::ferror(stdout)) return 0;
  Report(std::string("standard output: ") + (errno ? std::strerror(errno) : "cannot be written"));
  return 1;
}

// An image file, by its chunk count byte: a source cannot begin with byte
// 2, which is no character of a source.  The size is checked later, so that
// a cut or lengthened image is reported as one and not as a bad source.
bool LooksLikeImage(const std::string& data) { return !data.empty() && uint8_t(data[0]) == 2; }

// The literal is in two parts because the E would otherwise be read as a further hexadecimal digit
// after \x7F.
bool LooksLikeProgram(std::string_view data) { return data.starts_with("\x7F" "ELF"); }

std::string SelfDirectory() {
  char buf[4096];
  // Linux keeps a link to the running program here. readlink adds no ending zero, so the string is
  // built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string self(buf, size_t(n));
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

// Whether two names are one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  // Device and inode decide, so a link or another spelling of the path counts as the same file. If
  // either name does not exist yet the answer is false, which lets a new output through.
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Args {
  std::string Command;
  std::vector<std::string> Inputs;
  std::vector<std::string> With;  // pack --with
  std::string Output;
  std::string Reader;
  // HasOutput and HasWith record that the option was seen, apart from what came with it: that is
  // how RunCommand notices a second -o, or a --with that no program follows.
  bool HasOutput = false, HasWith = false, Strict = false, Werror = false, Watch = false, NoStrip = false;
};

int Usage(const std::string& message) {
  PrintMessage("mkissue: " + message);
  std::fputs(kUsage, stderr);
  return 2;
}

// The folders a marker's program is looked for in at build time: beside
// the source, beside mkissue (where the reader and its companions are
// built) and on PATH.
std::vector<std::string> ProgramFolders(const std::string& sourcePath) {
  std::vector<std::string> folders{platform::Folder(sourcePath), SelfDirectory()};
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view dir = rest.substr(0, colon);
      folders.emplace_back(dir.empty() ? "." : dir);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return folders;
}

// The faults and warnings of one run, and their count at the end.
struct WarningCount {
  int Errors = 0, Count = 0;
  void Print(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) PrintMessage(w);
    Count += int(warnings.size());
  }
  std::string Counts() const {
    std::string n;
    if (Errors) n = std::to_string(Errors) + (Errors == 1 ? " error" : " errors");
    if (Errors && Count) n += ", ";
    if (Count) n += std::to_string(Count) + (Count == 1 ? " warning" : " warnings");
    return n;
  }
  // False when -Werror makes the warnings fatal.
  bool Finish(bool werror) const {
    if (Count == 0 || !werror) return true;
    Report(Counts() + ", treated as errors (-Werror); nothing written");
    return false;
  }
  // The last line of a run that wrote nothing for its faults.
  void Failed() const {
    if (Errors || Count) Report(Counts() + "; nothing written");
  }
  // The last line of a run that wrote its output (to a file, or when
  // empty, to standard output).
  void Written(const std::string& file) const {
    if (Count) Report(Counts() + (file.empty() ? std::string() : "; written " + file));
  }
};

// What an input holds: its image, and when it was a source, what the
// compiler found in it.
struct Input {
  std::vector<uint8_t> Image;
  bool FromSource = false;
  ParseResult Parsed;
};

// Each step runs only while error is empty: the reader's check, the decoding, then a comparison of
// the two. An image of another size skips ReaderCheck and goes straight to ReadImage. The input is
// changed only on success.
bool CheckedImage(const std::string& path, std::vector<uint8_t> image, Input& in) {
  std::string error;
  if (image.size() == document::kImageSize) error = ReaderCheck(image);
  ImageContents contents;
  if (error.empty() && ReadImage(image, contents, error)) error = CompareWithReader(image, contents);
  if (!error.empty()) {
    Report(path + ": " + error);
    return false;
  }
  in.Image = std::move(image);
  return true;
}

// Reads an input: a source (compiled, its warnings printed), an image or a
// reader program (its issue).
bool LoadInput(const std::string& path, const Args& a, WarningCount& warnings, Input& in) {
  std::string data, error;
  if (!ReadFile(path, data, error)) {
    Report(error);
    return false;
  }
  if (LooksLikeProgram(data)) {
    std::vector<uint8_t> program(data.begin(), data.end());
    std::optional<FilePlace> place = FindIssue(program);
    if (!place || place->Size != document::kImageSize) {
      Report(path + ": a program that carries no issue");
      return false;
    }
    return CheckedImage(path, std::vector<uint8_t>(program.begin() + long(place->Offset),
                                                   program.begin() + long(place->Offset + place->Size)),
                        in);
  }
  if (LooksLikeImage(data)) return CheckedImage(path, std::vector<uint8_t>(data.begin(), data.end()), in);
  CompileOptions options;
  options.Strict = a.Strict;
  options.ProgramFolders = ProgramFolders(path);
  Compiled built;
  bool ok = Compile(path, data, options, built);
  for (const std::string& m : built.Messages) PrintMessage(m);
  warnings.Errors += built.ErrorCount;
  warnings.Count += int(built.Warnings.size());
  if (!ok) return false;
  in.Image = std::move(built.Image);
  in.FromSource = true;
  in.Parsed = std::move(built.Parsed);
  return true;
}

bool ReadProgram(const std::string& path, const char* what, std::vector<uint8_t>& out) {
  std::string data, error;
  if (!ReadFile(path, data, error)) {
    Report(std::string(what) + ": " + error + " (give its place with --reader PATH)");
    return false;
  }
  if (!LooksLikeProgram(data)) {
    Report(std::string(what) + ": " + path + " is not a program");
    return false;
  }
  out.assign(data.begin(), data.end());
  return true;
}

// Whether the program a marker names is among those packed beside the reader.
bool Carried(const std::string& name, const std::vector<std::string>& with) {
  std::string n = platform::AsciiLower(name);
  for (const std::string& w : with) {
    std::string b = platform::AsciiLower(platform::BaseName(w));
    if (b == n || (n.find('.') == std::string::npos && (b == n + ".com" || b == n + ".exe"))) return true;
  }
  return false;
}

bool SameName(const std::string& a, const std::string& b) {
  return platform::AsciiLower(a) == platform::AsciiLower(b);
}

// A program packed beside the reader: its bytes, its name and its
// permission bits.
struct Companion {
  std::string Path, Name, Data;
  mode_t Mode = 0;
};

// Reads a companion: a regular file with an execute bit, a binary or a
// script (a link is followed to what it names).  Anything else, a private
// file above all, is refused: the packed folder is made to be handed on.
bool ReadCompanion(const std::string& path, Companion& c, std::string& error) {
  error.clear();
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = path + ": not a program file";
  } else if ((st.st_mode & 0111) == 0) {
    error = path + ": not executable (a companion is a program or a script with an execute bit)";
  } else {
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) != 0) {
      if (n > 0) c.Data.append(buf, size_t(n));
      else if (errno != EINTR) break;
    }
    if (n < 0) error = path + ": " + std::strerror(errno);
  }
  close(fd);
  if (!error.empty()) return false;
  c.Path = path;
  c.Name = platform::BaseName(path);
  c.Mode = st.st_mode & 0777;
  return true;
}

int Pack(const Args& a, const Input& in, WarningCount& warnings) {
  std::string readerPath = a.Reader.empty() ? SelfDirectory() + "/reader" : a.Reader;
  std::vector<uint8_t> program;
  if (!ReadProgram(readerPath, "the reader program", program)) return 1;
  std::string error;
  if (!PutIssue(program, in.Image, error)) {
    Report(readerPath + ": " + error);
    return 1;
  }
  if (!a.NoStrip) program = StripProgram(program);

  // The companions it is given, all read before anything is written.
  std::string folder = a.Output;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::vector<Companion> companions;
  for (const std::string& w : a.With) {
    Companion c;
    if (!ReadCompanion(w, c, error)) {
      Report("a companion program: " + error);
      return 1;
    }
    // The reader finds a program by its name whatever its case, as DOS did:
    // two names that differ only in case are one.
    if (SameName(c.Name, platform::BaseName(folder))) {
      Report("a companion program: " + w + ": has the packed program's name " + platform::BaseName(folder) +
             " (give -o another folder name)");
      return 1;
    }
    for (const Companion& other : companions) {
      if (SameName(c.Name, other.Name)) {
        Report("a companion program: " + w + ": has the name of the companion " + other.Path +
               " (one of them would replace the other)");
        return 1;
      }
    }
    companions.push_back(std::move(c));
  }
  std::vector<std::string> notCarried;
  for (const MarkerProgram& p : in.FromSource ? in.Parsed.Programs : MarkerPrograms(in.Image)) {
    if (Carried(p.Name, a.With)) continue;
    std::string at = in.FromSource && p.Line ? a.Inputs[0] + ":" + std::to_string(p.Line) + ":" +
                                                   std::to_string(p.Column) + ": warning: "
                                             : "mkissue: " + a.Inputs[0] + ": warning: ";
    notCarried.push_back(at + "the program " + p.Name + " is not carried by the packed program (add --with " +
                         p.Name + ")");
  }
  warnings.Print(notCarried);
  if (!warnings.Finish(a.Werror)) return 1;

  if (!a.HasWith) return WriteOutput(a.Output, program.data(), program.size(), 0777, error) ? 0 : (Report(error), 1);
  // A folder: the program under the folder's name, its companions beside it.
  if (mkdir(a.Output.c_str(), 0777) != 0 && errno != EEXIST) {
    Report(a.Output + ": " + std::strerror(errno));
    return 1;
  }
  struct stat st;
  if (stat(a.Output.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Report(a.Output + ": with --with, -o names a folder; this is a file");
    return 1;
  }
  // The names in the folder are the packed program's and its companions':
  // whatever stands at one is replaced, never written through.
  if (!outputfile::WriteReplacing(folder + "/" + platform::BaseName(folder), program.data(), program.size(), 0777, error)) {
    Report(error);
    return 1;
  }
  for (const Companion& c : companions) {
    if (!outputfile::WriteReplacing(folder + "/" + c.Name, c.Data.data(), c.Data.size(), c.Mode, error)) {
      Report(error);
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool ProgramInFolder(const std::string& name, const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  bool noDot = name.find('.') == std::string::npos;
  bool found = false;
  while (dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    auto same = [&](const std::string& want) { return SameName(want, entry); };
    if (same(name) || (noDot && (same(name + ".com") || same(name + ".exe")))) {
      struct stat st;
      std::string path = folder + "/" + e->d_name;
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found = true;
        break;
      }
    }
  }
  closedir(d);
  return found;
}

bool Compile(const std::string& fileName, const std::string& source, const CompileOptions& options, Compiled& out) {
  auto format = [&](const Diagnostic& d, const char* kind) {
    if (d.Line == 0) return "mkissue: " + fileName + ": " + kind + d.Message;
    return fileName + ":" + std::to_string(d.Line) + ":" + std::to_string(d.Column) + ": " + kind + d.Message;
  };
  ParseOptions parseOptions;
  parseOptions.Strict = options.Strict;
  parseOptions.Folder = platform::Folder(fileName);
  out.Parsed = ParseSource(source, parseOptions);
  ParseResult& parsed = out.Parsed;
  if (!options.ProgramFolders.empty()) {
    for (const MarkerProgram& p : parsed.Programs) {
      if (p.Name.find_first_of("/\\:") != std::string::npos) continue;  // a path: where it runs decides
      bool found = false;
      for (const std::string& f : options.ProgramFolders)
        if ((found = ProgramInFolder(p.Name, f))) break;
      if (!found)
        parsed.Warnings.push_back({p.Line, p.Column,
                                   "the program " + p.Name +
                                       " is neither beside the source, beside mkissue nor on PATH: the reader "
                                       "will not find it there"});
    }
    std::stable_sort(parsed.Warnings.begin(), parsed.Warnings.end(), [](const Diagnostic& a, const Diagnostic& b) {
      return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
    });
  }
  // Every message with its place, for the list in the source's order.
  struct Placed {
    int Line, Column, Rank;  // rank: errors before warnings at one place
    std::string Text;
  };
  std::vector<Placed> placed;
  auto error = [&](const Diagnostic& d) {
    out.Errors.push_back(format(d, ""));
    placed.push_back({d.Line ? d.Line : INT_MAX, d.Column, 0, out.Errors.back()});
  };
  auto finish = [&](bool ok) {
    for (const Diagnostic& d : parsed.Warnings) {
      out.Warnings.push_back(format(d, "warning: "));
      placed.push_back({d.Line ? d.Line : INT_MAX, d.Column, 1, out.Warnings.back()});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      return a.Line != b.Line ? a.Line < b.Line : a.Rank != b.Rank ? a.Rank < b.Rank : a.Column < b.Column;
    });
    for (Placed& p : placed) out.Messages.push_back(std::move(p.Text));
    out.ErrorCount = int(out.Errors.size()) + parsed.UnlistedErrors - (parsed.UnlistedErrors ? 1 : 0);
    return ok;
  };
  for (const Diagnostic& d : parsed.Errors) error(d);
  if (!parsed.Errors.empty()) return finish(false);
  BuildOutput built = BuildImage(parsed.Result);
  for (const Diagnostic& d : built.Errors) error(d);
  if (!built.Errors.empty()) return finish(false);
  std::string fault = VerifyImage(parsed.Result, built.Image);
  if (!fault.empty()) {
    error({0, 0, "internal fault, the image does not decode as built: " + fault});
    return finish(false);
  }
  out.Image = std::move(built.Image);
  return finish(true);
}

// Passes on errors only; warnings are dropped. messages is replaced in either case, image only on
// success.
bool CompileSource(const std::string& fileName, const std::string& source, std::vector<uint8_t>& image,
                   std::vector<std::string>& messages) {
  Compiled out;
  bool ok = Compile(fileName, source, CompileOptions(), out);
  messages = std::move(out.Errors);
  if (ok) image = std::move(out.Image);
  return ok;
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
    // The source line is put into a StoredLine so that both sides go through DecodedText: what is
    // compared is the decoded text and not the form it is stored in.
    StoredLine expect;
    expect.Kind = a.Kind;
    expect.Text = a.Text;
    expect.Runs = a.Runs;
    if (contents.Lines[n].Kind != a.Kind || DecodedText(contents.Lines[n]) != DecodedText(expect))
      return "line " + std::to_string(n + 1);
  }
  return CompareWithReader(image, contents);
}

namespace {

// Reads the options and files after the command into a. Returns the exit
// code when the options already settle the run (an error, or --help).
std::optional<int> ReadOptions(int argc, char** argv, Args& a) {
  bool afterWith = false;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-o" || arg == "--reader") {
      afterWith = false;
      if (i + 1 >= argc) return Usage(std::string(arg) + " needs a file name");
      if (arg == "-o") {
        if (a.HasOutput) return Usage("-o given twice");
        a.Output = argv[++i];
        a.HasOutput = true;
      } else {
        a.Reader = argv[++i];
      }
    } else if (arg == "--help") {
      return WriteStdout(kHelp);
    } else if (arg == "--strict") {
      a.Strict = true;
    } else if (arg == "-Werror") {
      a.Werror = true;
    } else if (arg == "--watch") {
      a.Watch = true;
    } else if (arg == "--no-strip") {
      a.NoStrip = true;
    } else if (arg == "--with") {
      a.HasWith = afterWith = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + std::string(arg));
    } else if (afterWith) {
      a.With.emplace_back(arg);
    } else {
      a.Inputs.emplace_back(arg);
    }
  }
  return std::nullopt;
}

bool NeedsOutput(const std::string& c) { return c == "build" || c == "unpack" || c == "pack" || c == "text"; }

// Whether the options fit the command (styles excepted: it is run before).
std::optional<int> CheckOptions(const Args& a) {
  const std::string& c = a.Command;
  bool needsOutput = NeedsOutput(c);
  if (a.Inputs.size() != 1) return Usage(c + " takes one input file");
  if (needsOutput && !a.HasOutput) return Usage(c + " needs -o FILE");
  if (!needsOutput && a.HasOutput) return Usage(c + " writes to standard output; it takes no -o");
  if (!a.Reader.empty() && c != "pack" && c != "view") return Usage("--reader is for pack and view");
  if (a.HasWith && c != "pack") return Usage("--with is for pack");
  if (a.HasWith && a.With.empty()) return Usage("--with needs one or more programs");
  if (a.NoStrip && c != "pack") return Usage("--no-strip is for pack");
  if (a.Watch && c != "view") return Usage("--watch is for view");
  return std::nullopt;
}

int PrintStyles(const Args& a) {
  if (!a.Inputs.empty() || a.HasOutput) return Usage("styles takes no files");
  return WriteStdout(MenuStyleSamples());
}

// build takes a source: an image or a program given in its place is named
// for what it is.
bool IsBuildSource(const std::string& input) {
  std::string source, error;
  if (!ReadFile(input, source, error)) {
    Report(error);
    return false;
  }
  if (LooksLikeImage(source)) {
    Report(input + ": an image, not a source (unpack makes a source of it)");
    return false;
  }
  if (LooksLikeProgram(source)) {
    Report(input + ": a program, not a source (unpack makes a source of its issue)");
    return false;
  }
  return true;
}

int RunView(const Args& a, const std::string& input) {
  ViewOptions options;
  options.Source = input;
  options.Reader = a.Reader.empty() ? SelfDirectory() + "/reader" : a.Reader;
  options.Watch = a.Watch;
  options.Strict = a.Strict;
  options.Werror = a.Werror;
  options.ProgramFolders = ProgramFolders(input);
  return ViewSource(options);
}

// The text unpack, text, dump or stats makes of the loaded image.
std::string ImageReport(const std::string& c, const Input& in) {
  ImageContents contents;
  std::string error;
  ReadImage(in.Image, contents, error);
  if (c == "unpack") return UnpackSource(contents);
  if (c == "text") return IssueText(contents, ReaderLines(in.Image));
  if (c == "dump") {
    std::vector<std::string> texts;
    for (ReaderLine& line : ReaderLines(in.Image)) texts.push_back(std::move(line.Text));
    return DumpImage(contents, &texts);
  }
  SourceFigures figures;
  if (in.FromSource) {
    figures.Known = true;
    figures.Wrapped = in.Parsed.WrappedLines;
  }
  return ImageStats(contents, figures);
}

// Loads the input and writes what the command makes of it.
int RunOnImage(const Args& a, const std::string& input) {
  const std::string& c = a.Command;
  WarningCount warnings;
  Input in;
  if (!LoadInput(input, a, warnings, in)) {
    warnings.Failed();
    return 1;
  }
  if (c == "pack") {
    int code = Pack(a, in, warnings);
    if (code == 0) warnings.Written(a.Output);
    return code;
  }
  if (!warnings.Finish(a.Werror)) return 1;
  std::string error;
  auto wrote = [&](bool ok) {
    if (!ok) Report(error);
    if (ok) warnings.Written(a.Output);
    return ok ? 0 : 1;
  };
  if (c == "build") return wrote(WriteOutput(a.Output, in.Image.data(), in.Image.size(), 0666, error));
  std::string text = ImageReport(c, in);
  if (NeedsOutput(c)) return wrote(WriteOutput(a.Output, text.data(), text.size(), 0666, error));
  if (int code = WriteStdout(text)) return code;
  warnings.Written("");
  return 0;
}

}  // namespace

int RunCommand(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  Args a;
  a.Command = argv[1];
  if (a.Command == "web") return RunWeb(argc, argv);
  if (a.Command == "--help" || a.Command == "-h" || a.Command == "help")
    return WriteStdout(std::string(kUsage) + "\n" + kHelp);
  if (a.Command == "--version") return WriteStdout("mkissue " MAG_VERSION "\n");
  if (std::optional<int> code = ReadOptions(argc, argv, a)) return *code;
  const std::string& c = a.Command;
  if (!NeedsOutput(c) && c != "dump" && c != "stats" && c != "view" && c != "styles")
    return Usage("unknown command " + c);
  if (c == "styles") return PrintStyles(a);
  if (std::optional<int> code = CheckOptions(a)) return *code;
  const std::string& input = a.Inputs[0];
  // Writing over the input would lose it: a source's comments and layout
  // do not come back from its image.
  if (NeedsOutput(c) && SameFile(input, a.Output)) {
    Report(a.Output + ": the output would replace the input " + input);
    return 1;
  }
  if (c == "build" && !IsBuildSource(input)) return 1;
  if (c == "view") return RunView(a, input);
  return RunOnImage(a, input);
}

}  // namespace mkissue
