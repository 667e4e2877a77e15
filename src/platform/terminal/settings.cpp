#include "platform/terminal/settings.h"

namespace platform::terminal {

Adapter AdapterSetting(std::string_view value) {
  if (value == "ega") return Adapter::Ega;
  if (value == "cga") return Adapter::Cga;
  if (value == "mono") return Adapter::Mono;
  return Adapter::Vga;
}

int ChooseRows(std::string_view setting, int terminalRows, Adapter adapter) {
  int rows;
  if (setting == "25" || setting == "43" || setting == "50")
    rows = (setting[0] - '0') * 10 + (setting[1] - '0');
  else
    rows = terminalRows >= 50 ? 50 : terminalRows >= 43 ? 43 : 25;
  // The 8x8 font gives 43 rows on an EGA, 50 on a VGA; the others have none.
  if (adapter == Adapter::Mono || adapter == Adapter::Cga) return 25;
  if (adapter == Adapter::Ega && rows == 50) return 43;
  return rows;
}

}  // namespace platform::terminal
