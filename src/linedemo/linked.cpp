// linedemo as a program linked into the reader, where programs cannot be
// started on their own (the web edition).
#include "linedemo/linedemo.h"
#include "platform/linked.h"

namespace {
const bool Linked = platform::LinkProgram("linedemo", linedemo::RunDemo);
}
