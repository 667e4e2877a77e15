// The floor for a first screen: a program that writes one coloured 80 x N
// screen (N from the terminal) in one write and waits to be ended.
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

int main() {
  winsize ws{};
  int rows = ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 ? ws.ws_row : 25;
  std::string out = "\x1b[?1049h\x1b[?25l\x1b[H";
  for (int r = 1; r <= rows; ++r) {
    out += "\x1b[" + std::to_string(r) + ";1H\x1b[" + std::to_string(30 + r % 8) + ";" + std::to_string(40 + (r + 3) % 8) + "m";
    std::string text = r == rows ? "FLOOR-LAST-ROW" : "The floor: one coloured screen in one write, row " + std::to_string(r);
    text.resize(80, ' ');
    out += text;
  }
  out += "\x1b[m";
  if (write(1, out.data(), out.size()) < 0) return 1;
  pause();
}
