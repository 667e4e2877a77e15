// The source format: UTF-8 text with @-directives, read into an Issue.
#pragma once

#include <string_view>
#include <vector>

#include "model.h"

namespace mkissue {

struct ParseResult {
  Issue Result;
  std::vector<Diagnostic> Errors;  // empty when the source is good
};

ParseResult ParseSource(std::string_view source);

}  // namespace mkissue
