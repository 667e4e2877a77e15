#include "platform/terminal/settings.h"

namespace platform::terminal {

Adapter AdapterSetting(std::string_view value) {
  if (value == "ega") return Adapter::Ega;
  if (value == "cga") return Adapter::Cga;
  if (value == "mono") return Adapter::Mono;
  return Adapter::Vga;
}

int ChooseRows(std::string_view setting, int terminalRows, Adapter adapter) {
  if (FitsTerminal(setting, adapter)) return FitRows(terminalRows, adapter);
  int rows = 25;
  if (setting == "25" || setting == "43" || setting == "50")
    rows = (setting[0] - '0') * 10 + (setting[1] - '0');
  // The 8x8 font gives 43 rows on an EGA, 50 on a VGA; the others have none.
  if (adapter == Adapter::Mono || adapter == Adapter::Cga) return 25;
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
  return terminalRows < 24 ? 24 : terminalRows > most ? most : terminalRows;
}

}  // namespace platform::terminal
