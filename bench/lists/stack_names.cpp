#include "stack_names.h"

#include <cxxabi.h>
#include <errno.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// "lib.so(_ZN3Foo3barEv+0x1c) [0x...]" -> "Foo::bar()"; "lib.so(+0x1c)" -> "lib.so+0x1c".
std::string functionOf(const char* symbol) {
  const std::string s(symbol);
  const size_t open = s.find('('), plus = s.find('+', open == std::string::npos ? 0 : open);
  const size_t slash = s.rfind('/', open);
  const std::string module =
      s.substr(slash == std::string::npos ? 0 : slash + 1,
               open == std::string::npos ? std::string::npos : open - (slash == std::string::npos ? 0 : slash + 1));
  if (open == std::string::npos || plus == std::string::npos) return s;
  const std::string mangled = s.substr(open + 1, plus - open - 1);
  if (mangled.empty()) return module + "+" + s.substr(plus + 1, s.find(')', plus) - plus - 1);
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

// Names for the executable's addresses backtrace_symbols could not name
// ("list_bench+0xoff": functions not exported, such as lambdas), from
// addr2line; left as they are when it has none.
void nameByDebugInfo(std::map<void*, std::string>* names) {
  std::map<std::string, std::vector<std::string*>> byModule;
  std::map<std::string, std::vector<std::string>> offsets;
  for (auto& kv : *names) {
    const std::string& n = kv.second;
    const size_t plus = n.rfind("+0x");
    if (plus == std::string::npos || n.find(' ') != std::string::npos) continue;
    const std::string module = n.substr(0, plus);
    byModule[module].push_back(&kv.second);
    offsets[module].push_back(n.substr(plus + 1));
  }
  for (auto& [module, targets] : byModule) {
    // Only the executable: it has debug information (RelWithDebInfo); in a
    // library without it addr2line names the nearest exported symbol, which
    // is often another function.
    if (module != program_invocation_short_name) continue;
    char exe[4096];
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) continue;
    std::string command = "addr2line -f -C -e '" + std::string(exe, size_t(len)) + "'";
    for (const std::string& o : offsets[module]) command += " " + o;
    command += " 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) continue;
    char line[4096];
    for (size_t i = 0; i < targets.size(); ++i) {
      if (!std::fgets(line, sizeof line, p)) break;  // the function
      std::string fn(line);
      while (!fn.empty() && (fn.back() == '\n' || fn.back() == '\r')) fn.pop_back();
      if (fn != "??" && !fn.empty()) *targets[i] = fn;
      if (!std::fgets(line, sizeof line, p)) break;  // its file and line
    }
    ::pclose(p);
  }
}

}  // namespace

StackNames::StackNames(const std::set<void*>& pcs) {
  const std::vector<void*> all(pcs.begin(), pcs.end());
  char** symbols = backtrace_symbols(all.data(), int(all.size()));
  const std::string exe = std::string(program_invocation_short_name) + "(";
  for (size_t i = 0; symbols && i < all.size(); ++i) {
    names_[all[i]] = functionOf(symbols[i]);
    const std::string symbol(symbols[i]);
    const size_t slash = symbol.rfind('/', symbol.find('('));
    if (symbol.compare(slash == std::string::npos ? 0 : slash + 1, exe.size(), exe) == 0) own_.insert(all[i]);
  }
  std::free(symbols);
  nameByDebugInfo(&names_);
}

const std::string& StackNames::name(void* pc) const {
  static const std::string unknown = "?";
  const auto it = names_.find(pc);
  return it == names_.end() ? unknown : it->second;
}

// A function's name without its parameters; a lambda by its place
// ("MainWindow::create_groupButton()::{lambda(int)#3}").
std::string bareName(const std::string& name) {
  const size_t lambda = name.find("::{lambda(");
  if (lambda != std::string::npos) {
    size_t from = name.rfind(", ", lambda);
    from = from == std::string::npos ? 0 : from + 2;
    const size_t end = name.find('}', lambda);
    return name.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
  }
  // The parameters start at the first '(' outside template arguments.
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (name[i] == '(' && depth == 0 && i > 0) return name.substr(0, i).substr(0, 70);
  }
  return name.substr(0, 70);
}

std::string shortened(const std::string& name, size_t max) {
  return name.size() <= max ? name : name.substr(0, max - 3) + "...";
}

