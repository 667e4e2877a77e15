// The headless display types its script only when the program waits.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/process.h"

namespace platform {
namespace {

uint16_t WaitKey() {
  Regs r;
  r.ax = 0x0000;
  Int16(r);
  return r.ax;
}

bool PollKey() {
  Regs r;
  r.ax = 0x0100;
  Int16(r);
  return !r.zf;
}

TEST(Headless, StartsResetAndMakesHaltThrow) {
  StartHeadlessVideo(Adapter::Ega, 43);
  EXPECT_EQ(BiosRowByte(), 42);
  EXPECT_EQ(CurrentAdapter(), Adapter::Ega);
  EXPECT_EQ(PresentCount(), 0);
  try {
    Halt(7);
    FAIL();
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.Code, 7);
  }
}

TEST(Headless, ScriptIsTypedAtKeyWaitsOnly) {
  StartHeadlessVideo(Adapter::Vga, 25);
  QueueText("ab");
  const ScriptKey right{0, 0x4D};
  QueueKeys(&right, 1);
  EXPECT_EQ(ScriptLeft(), 3);
  EXPECT_FALSE(PollKey());  // a busy program does not see the script
  Delay(1000);              // nor does a pause, and it takes no real time
  EXPECT_TRUE(KeyBufferEmpty());
  EXPECT_EQ(WaitKey(), 0x1E61);
  EXPECT_EQ(ScriptLeft(), 2);
  Int28();  // the idle call types one key
  EXPECT_TRUE(PollKey());
  EXPECT_EQ(WaitKey(), 0x3062);
  EXPECT_EQ(WaitKey(), 0x4D00);
  EXPECT_FALSE(PollKey());  // used up: a poll says "no key"
  EXPECT_THROW(WaitKey(), ScriptEnded);
  EXPECT_THROW(Int28(), ScriptEnded);
  EXPECT_GE(PresentCount(), 4);
}

TEST(Headless, KeysMarkedWhilePolledReachPollsAndPauses) {
  StartHeadlessVideo(Adapter::Vga, 25);
  const ScriptKey keys[] = {{0x1B, 0x01, true}, {'q', 0x10}, {'z', 0x2C, true}};
  QueueKeys(keys, 3);
  EXPECT_TRUE(PollKey());
  EXPECT_EQ(WaitKey(), 0x011B);
  EXPECT_FALSE(PollKey());  // 'q' waits for a key wait
  EXPECT_EQ(WaitKey(), 0x1071);
  Delay(10);
  EXPECT_FALSE(KeyBufferEmpty());
  EXPECT_EQ(WaitKey(), 0x2C7A);
}

TEST(Headless, CtrlCInTheScriptIsCtrlBreak) {
  StartHeadlessVideo(Adapter::Vga, 25);
  QueueText("\x03");
  EXPECT_EQ(WaitKey(), 0x0000);
  EXPECT_TRUE(TakeCtrlBreak());
}

TEST(Headless, EnterAndEscHaveTheirScanCodes) {
  StartHeadlessVideo(Adapter::Vga, 25);
  QueueText("\r\x1b");
  EXPECT_EQ(WaitKey(), 0x1C0D);
  EXPECT_EQ(WaitKey(), 0x011B);
}

TEST(Headless, BellRingsOnTheDisplay) {
  StartHeadlessVideo(Adapter::Vga, 25);
  Regs r;
  r.ax = 0x0E07;
  Int10(r);
  EXPECT_EQ(HeadlessBells(), 1);
}

}  // namespace
}  // namespace platform
