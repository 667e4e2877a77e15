// mkissue web: the publishable site of an issue.
#pragma once

#include <string>
#include <string_view>

namespace mkissue {

// The page template filled in one pass: every @TITLE@ replaced by title, the
// first @TEXT@ by text; what goes in is never searched again.
std::string FillPage(std::string_view page, std::string_view title, std::string_view text);

// mkissue web INPUT -o DIR; returns the exit code.
int RunWeb(int argc, char** argv);

}  // namespace mkissue
