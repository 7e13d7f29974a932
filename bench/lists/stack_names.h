// Names for the return addresses of sampled stacks (stall_sampler.h):
// backtrace_symbols, demangled; the executable's addresses it cannot name
// (functions it does not export, such as lambdas) are asked of addr2line,
// which reads the executable's debug information. The executable must be
// linked with ENABLE_EXPORTS for its exported functions to have names.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

class StackNames {
 public:
  // Names every address in `pcs` at once (one addr2line run at most).
  explicit StackNames(const std::set<void*>& pcs);

  // "Foo::bar(int)", "list_bench+0x1c" when nothing names it.
  const std::string& name(void* pc) const;
  // The address lies in the executable, which links the program's classes.
  bool own(void* pc) const { return own_.count(pc) != 0; }

 private:
  std::map<void*, std::string> names_;
  std::set<void*> own_;
};

// A function's name without its parameters; a lambda by its place
// ("MainWindow::create_groupButton()::{lambda(int)#3}").
std::string bareName(const std::string& name);
// At most `max` characters, "..." where cut.
std::string shortened(const std::string& name, size_t max = 150);
