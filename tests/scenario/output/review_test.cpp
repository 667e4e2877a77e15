// File output and printing as a user meets them at the edges: answers the
// prompts offer back, and names that are not plain files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "outfixture.h"

namespace {

using namespace harness;
using namespace outfixture;

class OutputReview : public OutputTest {};

// A refused page length is offered again as it was typed, sign and all.
TEST_F(OutputReview, RefusedNegativePageLengthOfferedAsTyped) {
  Start(fixture::Numbered(3));
  Keys("\r\r" "-5\r" "\r");
  EXPECT_FALSE(Drive(output::PrintText));
  const std::string q = " Printing page length: -5 ";
  EXPECT_EQ(RowText(25, 1, int(q.size())), q);
}

// Esc while writing deletes the file that was written; a pipe (or device)
// given as the name is not a file to delete.
TEST_F(OutputReview, EscWhileWritingToAPipeLeavesThePipe) {
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // Held open by the test, so that opening it does not wait for a writer.
  int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  Start(fixture::Numbered(20));
  Keys("W" "pipe\r" "Y");
  BusyKey(27, 1);
  EXPECT_TRUE(Drive(output::SendToFile));
  struct stat st;
  EXPECT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(StatusLineShown());
  close(held);
}

}  // namespace
