// mkissue web: the publishable site of an issue.
#pragma once

namespace mkissue {

// mkissue web INPUT -o DIR; returns the exit code.
int RunWeb(int argc, char** argv);

}  // namespace mkissue
