// mkissue: the publisher's tool.
#include "cli.h"

int main(int argc, char** argv) { return mkissue::RunCommand(argc, argv); }
