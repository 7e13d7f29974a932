/*
 * Reads the present log into records and answers questions over time windows of them; each query
 * walks the records in file order, so the first-present and gap results follow the order the log
 * lists them in.
 */
#include "present_records.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace livebench {

std::vector<Present> readPresents(const std::string& path) {
  std::vector<Present> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string word;
    Present p;
    // A line is kept only when all five fields parse and its first word is "present"; a
    // half-written last line or any other line is dropped.
    if (f >> word >> p.camera >> p.arrival >> p.present >> p.skipped && word == "present") out.push_back(p);
  }
  return out;
}

PresentWindow presentsIn(const std::vector<Present>& all, double from, double to) {
  PresentWindow w;
  for (const Present& p : all) {
    if (p.present < from || p.present >= to) continue;
    w.delays.push_back(p.present - p.arrival);
    w.perCamera[p.camera]++;
    w.skipped += p.skipped;
  }
  return w;
}

double longestPresentGap(const std::vector<Present>& all, const std::string& camera, double from, double to) {
  double last = from, longest = 0;
  for (const Present& p : all) {
    if (p.camera != camera || p.present < from || p.present >= to) continue;
    longest = std::max(longest, p.present - last);
    last = p.present;
  }
  // Presents at 100 and 400 in [0, 1000) give gaps 100 and 300, then 600 to the end, so 600; with
  // no presents it returns to - from.
  return std::max(longest, to - last);
}

std::map<std::string, double> firstPresents(const std::vector<Present>& all, double from) {
  std::map<std::string, double> first;
  for (const Present& p : all)
    if (p.present >= from && !first.count(p.camera)) first[p.camera] = p.present;
  return first;
}

double firstNewPicture(const std::vector<Present>& all, const std::string& camera, double from) {
  for (const Present& p : all)
    if (p.camera == camera && p.arrival >= from && p.present >= from) return p.present;
  return -1;
}

}  // namespace livebench
