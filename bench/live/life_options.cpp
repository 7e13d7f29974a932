/*
 * Parses the arguments after --life into Options as flag-and-value pairs. Whole-number options are
 * found in a table of field pointers with ranges, --dead and --parts take lists, and --program and
 * --out take text. The first bad pair stops parsing and comes back as text for the error message;
 * options not given keep Options' defaults.
 */
#include "life_options.h"

#include <algorithm>
#include <cstdlib>

#include "bench_arguments.h"

namespace lifebench {

namespace {

struct NamedPart {
  const char* name;
  unsigned parts;
};
// The names --parts accepts. "blink" maps to one bit, which both blink lives share.
const NamedPart kPartNames[] = {{"rss", kRss},     {"found", kFound},   {"click", kClick},
                                {"blink", kBlink}, {"cycles", kCycles}, {"exit", kExit}};

bool parseParts(const std::string& text, unsigned* parts) {
  std::vector<std::string> known, names;
  for (const NamedPart& p : kPartNames) known.push_back(p.name);
  // The known names are passed in, so an unknown name makes the whole list wrong.
  if (!livebench::parseNameList(text, known, &names)) return false;
  *parts = 0;
  for (const std::string& n : names)
    for (const NamedPart& p : kPartNames)
      if (n == p.name) *parts |= p.parts;
  return true;
}

// The options that take a whole number, with its range.
struct CountOption {
  const char* name;
  // A pointer to a member lets one parser fill whichever int field the option names.
  int Options::*field;
  int low, high;
};
const CountOption kCountOptions[] = {
    {"--blink-seconds", &Options::blinkSeconds, 1, 250},  // the world ends a pause after 300 s
    {"--turns-after", &Options::turnsAfter, 0, 1200},
    {"--click-after-ms", &Options::clickAfterMs, 0, 60000},
    {"--retry-seconds", &Options::retrySeconds, 10, 1800},
    {"--rss-every", &Options::rssEvery, 1, 300},
    {"--cycles", &Options::cycles, 1, 50},
    {"--signed-in-seconds", &Options::signedInSeconds, 0, 600},
    {"--bound", &Options::bound, 10, 1200},
};

// A whole number in the option's range into its field; false when it is none.
bool parseCount(const CountOption& c, const char* text, Options* o) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // Rejects an empty value, trailing text such as "20s", and values out of range, e.g. "--cycles
  // 0" or "--bound 5".
  if (end == text || *end || n < c.low || n > c.high) return false;
  o->*c.field = int(n);
  return true;
}

// The value of option `a`; false when `a` is no option or its value is wrong.
bool parseValue(const std::string& a, const char* v, Options* o) {
  // Count options are tried first; a flag that matches none of these falls through to the checks
  // below.
  for (const CountOption& c : kCountOptions)
    if (a == c.name) return parseCount(c, v, o);
  if (a == "--dead") return livebench::parseCountList(v, 1000, 20, &o->dead);
  if (a == "--parts") return parseParts(v, &o->parts);
  if (a == "--program") {
    o->program = v;
  } else if (a == "--out") {
    o->out = v;
  } else {
    return false;
  }
  return true;
}

}  // namespace

const char* usage() {
  return "usage: dead_cameras_bench --life [--dead LIST (0,60,200)] [--parts LIST (rss,found,click,blink,cycles,exit)]\n"
         "         [--blink-seconds S (20)] [--turns-after S (60)] [--click-after-ms MS (1000)]\n"
         "         [--retry-seconds S (300)] [--rss-every S (15)] [--cycles N (5)] [--signed-in-seconds S (20)]\n"
         "         [--bound S (360)] [--program PATH] [--out DIR]\n";
}

std::string parseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every option takes a value, so a flag given as the last argument is an error on its own.
    if (i + 1 >= argc) return a + " (without its value)";
    const char* v = argv[++i];
    // Both the flag and its value go into the message, e.g. "--cycles 0".
    if (!parseValue(a, v, o)) return a + " " + v;
  }
  return std::string();
}

}  // namespace lifebench
