// Reading the benches' command lines: lists of counts ("0,60,200") and of
// names ("blink,click").
#pragma once

#include <string>
#include <vector>

namespace livebench {

// Comma-separated counts, each 0 to `largest`, at most `most` of them;
// false (and `out` not to be used) when the text is not such a list.
bool parseCountList(const std::string& text, int largest, size_t most, std::vector<int>* out);

// Comma-separated names, each one of `known`; false when one is not.
bool parseNameList(const std::string& text, const std::vector<std::string>& known,
                   std::vector<std::string>* out);

}  // namespace livebench
