// Key reading, the console text stream, the line editor and the prompts.
#include "console_fixture.h"

#include <variant>

#include "document/image.h"

namespace console {
namespace {

using platform::ScriptKey;

// Each pair holds a character and a scan code. A zero character marks an extended key, for which
// GetKey returns the scan code instead: Left arrives as 0x4B with ExtendedKey set, Enter as plain
// 13.
const ScriptKey Left{0, 0x4B}, Right{0, 0x4D}, Home{0, 0x47}, End{0, 0x4F}, Up{0, 0x48},
    Down{0, 0x50}, Ins{0, 0x52}, Del{0, 0x53}, F1{0, 0x3B}, Enter{13, 0x1C}, Esc{27, 0x01},
    Backspace{8, 0x0E};

// Texts and single keys are typed in the order given. They go into the display's script, not the
// key buffer, so they turn up when the program waits for a key. A text has to last only for this
// call: PromptFieldIs37Long passes the characters of a temporary string.
void Queue(std::initializer_list<std::variant<const char*, ScriptKey>> keys) {
  for (const auto& k : keys) {
    if (auto* text = std::get_if<const char*>(&k))
      platform::QueueText(*text);
    else
      platform::QueueKeys(&std::get<ScriptKey>(k), 1);
  }
}

using KeyInput = ConsoleTest;

// Right's scan code and the letter M are both 0x4D, so the return value alone cannot tell them
// apart; a caller has to look at ExtendedKey after the read.
TEST_F(KeyInput, GetKeyTellsExtendedKeysFromCharacters) {
  Queue({Right, "M", ScriptKey{0, 0x2E}, "\x1b"});
  EXPECT_EQ(GetKey(), 0x4D);
  EXPECT_TRUE(Keyboard->ExtendedKey);
  EXPECT_EQ(GetKey(), 0x4D);
  EXPECT_FALSE(Keyboard->ExtendedKey);
  EXPECT_EQ(GetKey(), 0x2E);  // Alt+C
  EXPECT_TRUE(Keyboard->ExtendedKey);
  EXPECT_EQ(GetKey(), 27);
  EXPECT_FALSE(Keyboard->ExtendedKey);
  EXPECT_THROW(GetKey(), platform::ScriptEnded);
}

// PushKey fills the key buffer directly, so KeyWaiting sees these keys at once. ReadRawKey hands
// out an extended key as two bytes, 0 and then the scan code, and KeyWaiting has to stay true
// between them or a caller could miss the second.
TEST_F(KeyInput, RawKeyStreamAndKeyWaiting) {
  EXPECT_FALSE(KeyWaiting());
  platform::PushKey(0, 0x48);
  platform::PushKey('a', 0x1E);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadRawKey(), 0);
  EXPECT_TRUE(KeyWaiting());  // the scan code is still to come
  EXPECT_EQ(ReadRawKey(), 0x48);
  EXPECT_EQ(ReadRawKey(), 'a');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyInput, StartUpState) {
  EXPECT_TRUE(Keyboard->InsertMode);
  EXPECT_FALSE(Keyboard->MonoDisplay);
  StartConsole(platform::Adapter::Mono, 25);
  EXPECT_TRUE(Keyboard->MonoDisplay);
}

TEST_F(KeyInput, PauseIsADelayOfThatLength) {
  unsigned long before = platform::DelayedMs();
  PauseMs(1500);
  EXPECT_EQ(platform::DelayedMs() - before, 1500u);
}

TEST_F(KeyInput, ConsoleWriteWrapsAndScrollsInsideTheWindow) {
  Video->CurrentAttr = 0x1E;
  // The window is 10 columns by 3 rows, so the 12 characters fill screen row 3 and leave "ab" on
  // row 4, with the cursor at column 11 + 2 = 13.
  SetTextWindow(11, 3, 20, 5);
  ConsoleWrite("0123456789ab");
  EXPECT_EQ(RowText(3, 11, 10), "0123456789");
  EXPECT_EQ(RowText(4, 11, 2), "ab");
  EXPECT_EQ(AttrAt(11, 4), 0x1E);
  EXPECT_EQ(Cursor(), std::make_pair(13, 4));
  FastWrite(21, 4, 0x07, "#");
  ConsoleWrite("\r\n\ncd");  // to the bottom row, then one further: scrolls
  EXPECT_EQ(RowText(3, 11, 2), "ab");
  EXPECT_EQ(RowText(4, 11, 10), std::string(10, ' '));
  EXPECT_EQ(RowText(5, 11, 2), "cd");
  EXPECT_EQ(Cursor(), std::make_pair(13, 5));
  ConsoleWrite("\n");
  EXPECT_EQ(RowText(3, 11, 10), std::string(10, ' '));
  EXPECT_EQ(RowText(4, 11, 2), "cd");
  EXPECT_EQ(RowText(5, 11, 10), std::string(10, ' '));
  EXPECT_EQ(AttrAt(20, 5), 0x1E);
  EXPECT_EQ(CharAt(21, 4), '#');  // outside the window nothing moved
  // Backspace stops at the window's left edge: after the carriage return the first two have no
  // effect, x lands in column 11, the third goes back to it and y replaces it, leaving the cursor
  // in column 12.
  ConsoleWrite("\r\b\bx\by\a");
  EXPECT_EQ(CharAt(11, 5), 'y');
  EXPECT_EQ(Cursor(), std::make_pair(12, 5));
  EXPECT_EQ(platform::BellCount() > 0, true);
  EXPECT_EQ(platform::HeadlessBells(), 1);
}

TEST_F(KeyInput, WritingTheLastCellOfTheBottomRowScrolls) {
  FastWrite(1, 2, 0x07, "second");
  MoveCursor(80, 25);
  // Filling column 80 wraps at once, not at the next character, and on the bottom row that wrap
  // scrolls: z ends up on row 24 and "second" rises from row 2 to row 1.
  ConsoleWrite("z");
  EXPECT_EQ(CharAt(80, 24), 'z');
  EXPECT_EQ(RowText(1, 1, 6), "second");
  EXPECT_EQ(Cursor(), std::make_pair(1, 25));
  WriteTextAt(3, 25, "ok");
  EXPECT_EQ(RowText(25, 3, 2), "ok");
}

TEST_F(KeyInput, CtrlBreakInAKeyReadEndsWith255AfterCaretC) {
  // This key is already in the buffer, so the first GetKey takes it without waiting and leaves the
  // script alone. The second finds the buffer empty, waits, and gets the break.
  platform::PushKey('a', 0x1E);
  MoveCursor(5, 10);
  Queue({ScriptKey{0, 0}});  // the next key wait brings Ctrl+Break
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(EndCode([] { GetKey(); }), 255);
  EXPECT_EQ(RowText(10, 5, 3), "^C ");
  EXPECT_EQ(Cursor(), std::make_pair(1, 11));
  EXPECT_TRUE(platform::KeyBufferEmpty());
}

TEST_F(KeyInput, CtrlBreakIsActedOnByTextOutput) {
  platform::PushKey('q', 0x10);
  platform::SignalCtrlBreak();
  MoveCursor(1, 3);
  EXPECT_EQ(EndCode([] { ConsoleWrite("text"); }), 255);
  EXPECT_EQ(RowText(3, 1, 6), "^C    ");
  EXPECT_TRUE(platform::KeyBufferEmpty());
}

// One run of the editor and its expected outcome. A full field keeps the cursor on its last cell,
// so CursorAfter goes no higher than Max: "abc" gives 4 in a field of 37 but 3 in a field of 3.
struct EditCase {
  const char* Name;
  const char* Initial;
  uint8_t Max;
  bool Insert;
  std::initializer_list<std::variant<const char*, ScriptKey>> Keys;
  const char* Result;
  uint8_t EndKey;
  int CursorAfter;  // field position of the cursor at the end (1 = first cell), 0: not checked
};

TEST_F(KeyInput, EditField) {
  // The first key decides what happens to the initial text: a character replaces it, an editing
  // key such as Left or End keeps it. In a full field insert mode drops further characters, while
  // overwrite mode goes on replacing the last cell, so "abcde" in three cells becomes "abe".
  const EditCase cases[] = {
      {"first key replaces", "abc", 37, true, {"x", Enter}, "x", 13, 2},
      {"left then insert", "abc", 37, true, {Left, "x", Enter}, "abxc", 13, 4},
      {"end then insert", "abc", 37, true, {End, "x", Enter}, "abcx", 13, 5},
      {"esc restores", "abc", 37, true, {"zz", Esc}, "abc", 27, 0},
      {"up ends", "abc", 37, true, {Left, "q", Up}, "abqc", 0x48, 0},
      {"down ends", "", 37, true, {"d", Down}, "d", 0x50, 0},
      {"enter at once", "abc", 37, true, {Enter}, "abc", 13, 4},
      {"full field ignores", "", 3, true, {"abcd", Enter}, "abc", 13, 3},
      {"insert in a full field", "", 3, true, {"abc", Home, "x", Enter}, "abc", 13, 1},
      {"insert at the last cell", "", 3, true, {"ab", "c", Enter}, "abc", 13, 3},
      {"overwrite at the end", "", 3, false, {"abcde", Enter}, "abe", 13, 3},
      {"overwrite in the middle", "abc", 10, false, {Home, Right, "XY", Enter}, "aXY", 13, 4},
      {"tilde never typed", "", 10, true, {"a~}", ScriptKey{127, 0x0E}, ScriptKey{130, 0}, Enter}, "a}", 13, 3},
      {"unknown keys ignored", "ab", 10, true, {F1, "\t", Enter}, "ab", 13, 3},
      {"backspace at start", "abc", 10, true, {Home, Backspace, Enter}, "abc", 13, 1},
      {"backspace at end", "abc", 10, true, {Backspace, Enter}, "ab", 13, 3},
      {"backspace middle", "abc", 10, true, {Left, Backspace, Enter}, "ac", 13, 2},
      {"del after the last", "abc", 10, true, {Del, Enter}, "abc", 13, 4},
      {"del at home", "abc", 10, true, {Home, Del, Del, Enter}, "c", 13, 1},
      {"right stops after the text", "ab", 10, true, {Home, Right, Right, Right, "x", Enter},
       "abx", 13, 4},
      {"right stops at the last cell", "abc", 3, true, {Home, Right, Right, Right, Enter}, "abc",
       13, 3},
      {"left stops at the start", "ab", 10, true, {Home, Left, "x", Enter}, "xab", 13, 2},
      {"end of a full field", "abc", 3, false, {End, "z", Enter}, "abz", 13, 3},
      {"first key extended keeps default", "abc", 10, true, {Right, Home, "z", Enter}, "zabc", 13,
       2},
      {"esc after editing", "hello", 10, true, {End, Backspace, Backspace, Esc}, "hello", 27, 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartConsole(platform::Adapter::Vga, 25);
    // This has to follow StartConsole, which brings the console up in insert mode.
    Keyboard->InsertMode = c.Insert;
    Video->CurrentAttr = 0x1F;
    Queue(c.Keys);
    uint8_t endKey = 0;
    String255 result = EditField(16, 25, c.Max, c.Initial, endKey);
    EXPECT_EQ(result.View(), c.Result);
    EXPECT_EQ(endKey, c.EndKey);
    std::string shown = RowText(25, 16, c.Max);
    EXPECT_EQ(shown.substr(0, std::strlen(c.Result)), c.Result);
    // The rest of the field must be blank so that nothing of a longer text stays behind: "ab" in
    // ten cells is followed by eight spaces.
    EXPECT_EQ(shown.substr(std::strlen(c.Result)), std::string(c.Max - std::strlen(c.Result), ' '));
    if (c.CursorAfter) {
      EXPECT_EQ(Cursor().first, 15 + c.CursorAfter);
    }
    EXPECT_EQ(platform::ScriptLeft(), 0);
  }
}

TEST_F(KeyInput, EditFieldCursorShapeFollowsTheDisplay) {
  Queue({Enter});
  uint8_t endKey;
  EditField(1, 25, 10, "", endKey);
  EXPECT_EQ(platform::CurrentView().CursorStart, 6);
  EXPECT_EQ(platform::CurrentView().CursorEnd, 7);
  StartConsole(platform::Adapter::Mono, 25);
  Queue({Enter});
  EditField(1, 25, 10, "", endKey);
  EXPECT_EQ(platform::CurrentView().CursorStart, 12);
  EXPECT_EQ(platform::CurrentView().CursorEnd, 13);
}

// The mode lives in Keyboard, not in one call, so the second prompt overwrites "abcd" to "XYcd".
// The Ins of the third switches back without discarding the default text, which gives "Zab".
TEST_F(KeyInput, InsertModeCarriesOverToTheNextPrompt) {
  uint8_t endKey;
  Queue({Ins, Enter});
  EditField(16, 25, 10, "abc", endKey);
  EXPECT_FALSE(Keyboard->InsertMode);
  Queue({Home, "XY", Enter});
  EXPECT_EQ(EditField(16, 25, 10, "abcd", endKey).View(), "XYcd");
  Queue({Ins, Home, "Z", Enter});
  EXPECT_EQ(EditField(16, 25, 10, "ab", endKey).View(), "Zab");
}

TEST_F(KeyInput, EditLineShowsPromptAndFieldAndRedisplays) {
  Video->CurrentAttr = 0x4E;
  String255 answer("old");
  uint8_t endKey = 0;
  Queue({End, "er", Enter});
  // The prompt takes columns 3 to 8 and the field 9 to 16, so column 16 below is the field's last
  // cell. End comes first so that "er" is added to "old" instead of replacing it.
  EditLine(3, 10, 8, "Name: ", answer, endKey);
  EXPECT_EQ(answer.View(), "older");
  EXPECT_EQ(endKey, 13);
  EXPECT_EQ(RowText(10, 3, 14), "Name: older   ");
  EXPECT_EQ(AttrAt(3, 10), 0x4E);   // redisplayed in the attribute it had
  EXPECT_EQ(AttrAt(16, 10), 0x4E);
  EXPECT_EQ(Video->CurrentAttr, 0x4E);
}

TEST_F(KeyInput, EditLineAttributesWhileEditing) {
  Video->CurrentAttr = 0x4E;
  String255 answer("ab");
  uint8_t endKey = 0;
  // Stop the editor at its first key wait to look at the screen.
  EXPECT_THROW(EditLine(3, 10, 5, "P: ", answer, endKey), platform::ScriptEnded);
  EXPECT_EQ(AttrAt(3, 10), 0x4F);  // the prompt: white on the old background
  EXPECT_EQ(AttrAt(6, 10), 0x1F);  // the field
  EXPECT_EQ(AttrAt(10, 10), 0x1F);
  EXPECT_EQ(AttrAt(11, 10), 0x07);
  EXPECT_EQ(RowText(10, 3, 8), "P: ab   ");
  StartConsole(platform::Adapter::Mono, 25);
  EXPECT_THROW(EditLine(3, 10, 5, "P: ", answer, endKey), platform::ScriptEnded);
  EXPECT_EQ(AttrAt(6, 10), 0x70);
}

TEST_F(KeyInput, PromptForText) {
  SetupScreen();
  Video->ScreenRows = 25;
  Scheme->PromptAttr = 0x1F;
  Scheme->NormalAttr = 0x07;
  Queue({"needle", Enter});
  String255 answer = PromptForText("Text to find: ", "hay");
  EXPECT_EQ(answer.View(), "needle");
  EXPECT_EQ(Keyboard->PromptEndKey, 13);
  // The prompt can still be read after the call because the hook bound by StartConsole counts and
  // draws nothing. One blank comes first: 1 + 14 + 6 = 21 columns.
  EXPECT_EQ(RowText(25, 1, 21), " Text to find: needle");
  EXPECT_EQ(AttrAt(2, 25), 0x1F);
  EXPECT_EQ(Video->CurrentAttr, 0x07);
  EXPECT_FALSE(platform::CurrentView().CursorVisible);
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
  EXPECT_EQ(StatusLineRedraws, 1);

  // Esc gives back the default, and so does Down with nothing typed. The text does not show how
  // the prompt ended, so a caller needs PromptEndKey.
  Queue({"zz", Esc});
  EXPECT_EQ(PromptForText("Text to find: ", "hay").View(), "hay");
  EXPECT_EQ(Keyboard->PromptEndKey, 27);
  Queue({Down});
  EXPECT_EQ(PromptForText("Text to find: ", "hay").View(), "hay");
  EXPECT_EQ(Keyboard->PromptEndKey, 0x50);
}

TEST_F(KeyInput, PromptFieldIs37Long) {
  Scheme->PromptAttr = 0x1F;
  Video->ScreenRows = 25;
  // The prompt takes 21 columns from column 2, so the field runs from 23 to 59, clear of column
  // 80. The three surplus letters are dropped.
  Queue({std::string(40, 'k').c_str(), Enter});
  EXPECT_EQ(PromptForText("Filename to send to: ", "").Len(), 37);
  EXPECT_EQ(RowText(25, 2, 8), "Filename");  // nothing scrolled
}

TEST(Upcase, OnlyLettersAToZChange) {
  // In ASCII { follows z and ` precedes a, so they catch a range check that is off by one; bytes
  // from 0x80 up must pass through unchanged.
  EXPECT_EQ(UpcaseText("abc xyz {}~ AZ 09 \x84\x81").View(), "ABC XYZ {}~ AZ 09 \x84\x81");
  EXPECT_EQ(UpcaseText("").Len(), 0);
  EXPECT_EQ(UpcaseKey('a'), 'A');
  EXPECT_EQ(UpcaseKey('{'), '{');
  EXPECT_EQ(UpcaseKey('`'), '`');
}

}  // namespace
}  // namespace console
