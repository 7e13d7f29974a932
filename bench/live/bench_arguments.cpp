/*
 * Splits comma-separated text into items and checks each one: counts through strtol with a range
 * check, names by lookup in the known list. Both parsers clear `out` first and stop at the first
 * bad item.
 */
#include "bench_arguments.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace livebench {

namespace {

// An empty text gives no items, so both parsers then fail on the empty result; "1,,2" gives an
// empty middle item, which both reject.
std::vector<std::string> items(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(item);
  if (!text.empty() && text.back() == ',') out.emplace_back();  // getline drops a last empty item
  return out;
}

}  // namespace

bool parseCountList(const std::string& text, int largest, size_t most, std::vector<int>* out) {
  out->clear();
  for (const std::string& item : items(text)) {
    char* end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    // item.empty() is needed because strtol reads an empty item as 0. *end rejects text after the
    // digits, as in "5x". A value too large for long comes back as LONG_MAX and fails the
    // `largest` check.
    if (item.empty() || *end || n < 0 || n > largest) return false;
    out->push_back(int(n));
  }
  return !out->empty() && out->size() <= most;
}

bool parseNameList(const std::string& text, const std::vector<std::string>& known,
                   std::vector<std::string>* out) {
  out->clear();
  for (const std::string& item : items(text)) {
    if (std::find(known.begin(), known.end(), item) == known.end()) return false;
    out->push_back(item);
  }
  return !out->empty();
}

}  // namespace livebench
