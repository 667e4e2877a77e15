// The fifty section menu styles drawn in a terminal, for a publisher to
// choose one.
#pragma once

#include <string>

namespace mkissue {

// Each style as two rows of coloured text (ANSI colours, UTF-8): its bars
// and a heading, then a section name and the highlight bar.
std::string MenuStyleSamples();

}  // namespace mkissue
