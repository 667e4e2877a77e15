#include "platform/settings.h"

#include <sys/stat.h>

#include "platform/process.h"
#include "platform/strings.h"
#include <string>

namespace platform {
namespace {

bool RowsUnderstood(std::string_view value) {
  std::string v = platform::AsciiLower(value);
  return v == "fit" || v == "25" || v == "43" || v == "50";
}

bool KilobytesUnderstood(std::string_view value) {
  for (char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

bool SwitchUnderstood(std::string_view value) { return value == "0" || value == "1"; }

bool FolderUnderstood(std::string_view value) {
  struct stat st;
  // The copy gives stat the terminating null a string_view need not have; a symbolic link to a
  // folder passes too, since stat follows it.
  return stat(std::string(value).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// READER_LINE: a line number the reader starts at instead of its menu.
bool LineUnderstood(std::string_view value) {
  // Needs a non-empty value, which both users ensure, because it reads value[0]. The size test
  // comes before std::stoi, which would throw on a number too big for an int. "0" and "007" fail
  // on their leading zero.
  return value.size() <= 5 && value[0] != '0' && KilobytesUnderstood(value) && std::stoi(std::string(value)) <= 16800;
}

struct Check {
  const char* Name;
  bool (*Understood)(std::string_view value);
  const char* Takes;
};

// Table order decides which problem is reported when several values are wrong.
const Check kChecks[] = {
    {"READER_ADAPTER", [](std::string_view v) { return AdapterSetting(v).has_value(); }, "vga, ega, cga or mono"},
    {"READER_ROWS", RowsUnderstood, "fit, 25, 43 or 50"},
    {"READER_EMS", KilobytesUnderstood, "a number of KB, 0 for no expanded memory"},
    {"READER_MOUSE", SwitchUnderstood, "0 or 1"},
    {"READER_DRIVE_C", FolderUnderstood, "a folder"},
    {"READER_SECURE", SwitchUnderstood, "0 or 1"},
    {"READER_LINE", LineUnderstood, "a line number from 1 to 16800"},
};

}  // namespace

std::optional<Adapter> AdapterSetting(std::string_view value) {
  std::string v = platform::AsciiLower(value);
  if (v.empty() || v == "vga") return Adapter::Vga;
  if (v == "ega") return Adapter::Ega;
  if (v == "cga") return Adapter::Cga;
  if (v == "mono") return Adapter::Mono;
  return std::nullopt;
}

Adapter ChooseAdapter(std::string_view setting, int terminalColours) {
  // Only an unset value looks at the terminal: an explicit "vga" stays a VGA even without colours.
  if (setting.empty() && terminalColours == 0) return Adapter::Mono;
  return AdapterSetting(setting).value_or(Adapter::Vga);
}

int ChooseRows(std::string_view setting, int terminalRows, Adapter adapter) {
  if (FitsTerminal(setting, adapter)) return FitRows(terminalRows, adapter);
  int rows = 25;
  if (setting == "25" || setting == "43" || setting == "50")
    rows = (setting[0] - '0') * 10 + (setting[1] - '0');
  // The 8x8 font gives 43 rows on an EGA, 50 on a VGA; the others have none.
  if (adapter == Adapter::Mono || adapter == Adapter::Cga) return 25;
  // "50" on an EGA becomes 43, while "25" and "43" pass unchanged.
  if (adapter == Adapter::Ega && rows == 50) return 43;
  return rows;
}

bool FitsTerminal(std::string_view setting, Adapter adapter) {
  if (adapter == Adapter::Mono || adapter == Adapter::Cga) return false;
  return setting != "25" && setting != "43" && setting != "50";
}

int FitRows(int terminalRows, Adapter adapter) {
  if (terminalRows <= 0 || adapter == Adapter::Mono || adapter == Adapter::Cga) return 25;
  const int most = adapter == Adapter::Ega ? 43 : kMaxScreenRows;
  // On an EGA, 60 terminal rows give 43, 30 stay 30 and 10 give 24.
  return terminalRows < 24 ? 24 : terminalRows > most ? most : terminalRows;
}

bool SecureMode() { return Setting("READER_SECURE") == "1"; }

int StartLine() {
  std::string_view value = Setting("READER_LINE");
  return !value.empty() && LineUnderstood(value) ? std::stoi(std::string(value)) : 0;
}

bool NameInCurrentFolder(std::string_view name) {
  // "\\" is a folder's separator for the DOS names and "C:" a drive.
  return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

std::string SettingsProblem(std::string_view (*lookup)(const char* name)) {
  for (const Check& c : kChecks) {
    std::string_view value = lookup(c.Name);
    // Skipping empty values first lets unset settings pass and keeps LineUnderstood from reading a
    // character that isn't there.
    if (value.empty() || c.Understood(value)) continue;
    return std::string(c.Name) + "=" + std::string(value) + " is not understood: it takes " + c.Takes;
  }
  return {};
}

}  // namespace platform
