// The colour schemes, the start-up choice and its command line, stepping.
#include "console_fixture.h"

#include "document/decoder.h"
#include "document/image.h"

namespace console {
namespace {

using platform::Adapter;

// Snapshot of the five colours a scheme sets, compared as a whole. PromptAttr is not among them,
// because it follows the stored scheme number and not the scheme in force.
struct Attrs {
  uint8_t Normal, A, B, C, Bar;
  bool operator==(const Attrs&) const = default;
};
// Copies the values out of Scheme, so a snapshot keeps its colours when a later ApplyColourScheme
// changes the live ones.
Attrs Current() {
  return {Scheme->NormalAttr, Scheme->HighlightAttrA, Scheme->HighlightAttrB,
          Scheme->HighlightAttrC, Scheme->BarAttr};
}
// Lets a failed EXPECT_EQ print the colours. Without the casts the uint8_t fields would go out as
// characters.
std::ostream& operator<<(std::ostream& os, const Attrs& a) {
  return os << std::hex << int(a.Normal) << " " << int(a.A) << " " << int(a.B) << " "
            << int(a.C) << " " << int(a.Bar);
}

// Byte 2 of the document area is what document::Header() reads back as StoredScheme.
void SetStored(uint8_t n) { platform::DocumentArea()[2] = n; }

// An attribute as the user sees it, blinking off: bit 7 brightens the
// background.
std::string Colours(uint8_t attr) {
  static const char* const kNames[16] = {
      "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
      "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};
  // The low four bits pick the text colour and all four high bits the background: 0x1F is "white
  // on blue", 0x80 "black on dark grey".
  return std::string(kNames[attr & 15]) + " on " + kNames[attr >> 4];
}

// The schemes as the user meets them: text, the three highlights (bold,
// italic, underline) and the bars.
TEST(Schemes, TheirColours) {
  StartConsole(Adapter::Vga, 25);
  // 19 and 255 lie beyond the last scheme, 18, and are expected to show its colours.
  struct Case {
    int Number;
    const char* Normal;
    const char* Bold;
    const char* Italic;
    const char* Underline;
    const char* Bar;
  } cases[] = {
      {0, "light grey on black", "yellow on black", "light red on black", "light green on black",
       "black on light grey"},
      {5, "white on black", "yellow on black", "light cyan on black", "light green on black", "white on red"},
      {7, "yellow on black", "white on black", "light green on black", "light cyan on black", "white on blue"},
      {10, "white on blue", "yellow on blue", "light green on blue", "light red on blue", "black on light blue"},
      {15, "white on light blue", "yellow on light blue", "light green on light blue", "light cyan on light blue",
       "black on light grey"},
      {17, "white on dark grey", "yellow on dark grey", "light green on dark grey", "light cyan on dark grey",
       "black on light grey"},
      {18, "yellow on brown", "white on brown", "light green on brown", "light cyan on brown", "black on red"},
      {19, "yellow on brown", "white on brown", "light green on brown", "light cyan on brown", "black on red"},
      {255, "yellow on brown", "white on brown", "light green on brown", "light cyan on brown", "black on red"},
  };
  // The console is not restarted between cases, so each scheme has to replace all five colours
  // left by the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scheme " << c.Number);
    ApplyColourScheme(uint8_t(c.Number));
    EXPECT_EQ(Colours(Scheme->NormalAttr), c.Normal);
    EXPECT_EQ(Colours(Scheme->HighlightAttrA), c.Bold);
    EXPECT_EQ(Colours(Scheme->HighlightAttrB), c.Italic);
    EXPECT_EQ(Colours(Scheme->HighlightAttrC), c.Underline);
    EXPECT_EQ(Colours(Scheme->BarAttr), c.Bar);
  }
}

TEST(Schemes, NormalAttrIsWhatThePictureRunsTake) {
  StartConsole(Adapter::Vga, 25);
  ApplyColourScheme(10);
  // 0x1F is scheme 10's white on blue. The second scheme, applied on the same console, shows that
  // the value follows the scheme in force.
  EXPECT_EQ(document::NormalRunAttr(), 0x1F);
  ApplyColourScheme(2);
  EXPECT_EQ(document::NormalRunAttr(), 0x07);
}

// Args leaves out the program name, which StartConsole puts in front.
struct StartCase {
  std::vector<std::string> Args;
  uint8_t Stored;
  Adapter Kind;
  // 100 is a marker too: the colours expected are mono0, not those of a numbered scheme.
  int Scheme;  // -1: the message and exit code 0
};

// A single parameter wins over the stored number, even on a monochrome adapter. It is read as a
// whole number with leading blanks, a sign or "$" for hex allowed, so "$0A" is 10 and "$13" is 19,
// one too many. Anything left over after the digits, even a blank, is refused. "0000012" gives 1,
// which is what its first six characters alone amount to.
TEST(Schemes, StartChoice) {
  // Differs from scheme 0 only in the second and third highlights, which are 0x0E here instead of
  // 0x0C and 0x0A.
  const Attrs mono0{0x07, 0x0E, 0x0E, 0x0E, 0x70};
  const StartCase cases[] = {
      {{}, 0, Adapter::Vga, 0},
      {{}, 12, Adapter::Vga, 12},
      {{}, 12, Adapter::Mono, 100},  // monochrome: scheme 0's variant
      {{"7"}, 0, Adapter::Vga, 7},
      {{"7"}, 3, Adapter::Mono, 7},
      {{"007"}, 0, Adapter::Vga, 7},
      {{"$0A"}, 0, Adapter::Vga, 10},
      {{"$0a"}, 0, Adapter::Vga, 10},
      {{"0000012"}, 0, Adapter::Vga, 1},
      {{"  18"}, 0, Adapter::Vga, 18},
      {{"+3"}, 0, Adapter::Vga, 3},
      {{"-0"}, 5, Adapter::Vga, 0},
      {{"0"}, 5, Adapter::Vga, 0},
      {{"1", "2"}, 6, Adapter::Vga, 6},  // two parameters: none is looked at
      {{"x", "y"}, 6, Adapter::Vga, 6},
      {{"19"}, 0, Adapter::Vga, -1},
      {{"-1"}, 0, Adapter::Vga, -1},
      {{"256"}, 0, Adapter::Vga, -1},
      {{"x"}, 0, Adapter::Vga, -1},
      {{"3x"}, 0, Adapter::Vga, -1},
      {{"3 "}, 0, Adapter::Vga, -1},
      {{""}, 0, Adapter::Vga, -1},
      {{"$"}, 0, Adapter::Vga, -1},
      {{"$13"}, 0, Adapter::Vga, -1},
      {{"1.5"}, 0, Adapter::Vga, -1},
      {{"99"}, 0, Adapter::Mono, -1},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Args.empty() ? "(none)" : c.Args[0]) << " stored "
                                    << int(c.Stored) << " adapter " << int(c.Kind));
    // The parameters reach the program through StartConsole, so each case needs a fresh console.
    StartConsole(c.Kind, 25, c.Args);
    SetupScreen();
    SetStored(c.Stored);
    if (c.Scheme >= 0) {
      Attrs expected = mono0;
      if (c.Scheme != 100) {
        ApplyColourScheme(uint8_t(c.Scheme));
        expected = Current();
        // Without this the expected colours would already be in force, and a ChooseStartScheme
        // that did nothing would pass.
        ApplyColourScheme(c.Scheme == 0 ? 1 : 0);  // something else before the choice
      }
      ChooseStartScheme();
      EXPECT_EQ(Current(), expected);
      EXPECT_EQ(document::Header().StoredScheme, c.Stored);  // never changed
    } else {
      // EndCode gives -1 when the function simply returns, so 0 proves that the program really
      // ended.
      EXPECT_EQ(EndCode(ChooseStartScheme), 0);
    }
  }
}

TEST(Schemes, BadNumberMessageAtTheCursor) {
  StartConsole(Adapter::Cga, 25, {"20"});
  FastWrite(1, 1, 0x07, "C:\\>reader 20");
  // The command line fills columns 1 to 13, so the cursor stands right behind it, as after typing.
  SetCursorPos(14, 1);
  SetupScreen();
  EXPECT_EQ(EndCode(ChooseStartScheme), 0);
  // The blank in column 14 shows that the message did not start at the cursor but on the next row.
  EXPECT_EQ(RowText(1, 1, 14), "C:\\>reader 20 ");
  EXPECT_EQ(RowText(2, 1, 20), "Valid colours 0..18 ");
  // Column 1 of row 3: the message ended its own line as well.
  EXPECT_EQ(Cursor(), std::make_pair(1, 3));
  // The screen goes back to DOS as it expects it.
  EXPECT_TRUE(platform::CurrentView().Blink);
  EXPECT_TRUE(platform::CurrentView().CursorVisible);
}

TEST(Schemes, PromptAttrFollowsTheStoredScheme) {
  StartConsole(Adapter::Vga, 25);
  // 40 is not a valid scheme number and still has to give the usual prompt colour.
  for (int stored : {0, 3, 4, 5, 7, 8, 18, 40}) {
    SetStored(uint8_t(stored));
    SetPromptAttr();
    EXPECT_EQ(Scheme->PromptAttr, stored == 4 || stored == 7 ? 0x0F : 0x1F) << stored;
  }
}

TEST(Schemes, CommandLineSchemeLeavesPromptAttrToTheStoredOne) {
  StartConsole(Adapter::Vga, 25, {"7"});
  SetupScreen();
  SetStored(0);
  ChooseStartScheme();
  SetPromptAttr();
  EXPECT_EQ(Scheme->NormalAttr, 0x0E);
  EXPECT_EQ(Scheme->BarAttr, 0x1F);
  // Stored 0 gives 0x1F, where 7 would have given 0x0F, so this value tells the two sources apart.
  EXPECT_EQ(Scheme->PromptAttr, 0x1F);
}

TEST(Schemes, Stepping) {
  // Pairs of the stored number before and after one step. 18 wraps to 0, and so does a number
  // beyond it: 200 becomes 0, not 201.
  const std::pair<int, int> steps[] = {{0, 1}, {17, 18}, {18, 0}, {19, 0}, {200, 0}};
  for (auto [from, to] : steps) {
    StartConsole(Adapter::Vga, 25);
    SetStored(uint8_t(from));
    StepColourScheme();
    EXPECT_EQ(document::Header().StoredScheme, to) << from;
    // Must be taken before the next line, which overwrites the colours the step produced.
    Attrs got = Current();
    ApplyColourScheme(uint8_t(to));
    EXPECT_EQ(got, Current()) << from;
  }
  // From the command-line scheme 5 with stored 0, the first step gives 1.
  StartConsole(Adapter::Vga, 25, {"5"});
  SetupScreen();
  SetStored(0);
  ChooseStartScheme();
  // White on red, the bar of scheme 5: the parameter is in force although 0 is stored.
  EXPECT_EQ(Scheme->BarAttr, 0x4F);
  StepColourScheme();
  // Scheme 1, counted from the stored 0; counting from the visible 5 would give 6. The outer
  // parentheses keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(Current(), (Attrs{0x07, 0x0C, 0x0A, 0x0E, 0x80}));
  SetStored(6);
  StepColourScheme();
  // The step sets the prompt colour itself, as SetPromptAttr is not called here.
  EXPECT_EQ(Scheme->PromptAttr, 0x0F);  // stored 7
}

}  // namespace
}  // namespace console
