/*
 * Builds command lines for std::system and turns a nonzero status into an exception or, in the
 * Python probe, into a try of the next candidate. MakeTar depends on Quoted to pass a whole Python
 * script, quotes and newlines included, as one argument.
 */
#include "support/shell.h"

#include <cstdlib>
#include <stdexcept>

namespace rwpm::test {

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::optional<std::string> PythonWith(const std::string& statement) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c " + Quoted(statement) + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return std::string(python);
  }
  return std::nullopt;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote ends the string, adds \' and opens it
  // again: a'b becomes 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void MakeTar(const std::string& path, const std::vector<TarMember>& members) {
  static const char kScript[] = R"(
import os, sys, tarfile
path = sys.argv[1]
os.makedirs(os.path.dirname(path), exist_ok=True)
with tarfile.open(path, "w:gz" if path.endswith(".gz") else "w", format=tarfile.GNU_FORMAT) as t:
    args = sys.argv[2:]
    for name, source, link in zip(args[0::3], args[1::3], args[2::3]):
        if link:
            info = tarfile.TarInfo(name)
            info.type = tarfile.SYMTYPE if link == "sym" else tarfile.LNKTYPE
            info.linkname = source
            t.addfile(info)
        else:
            info = tarfile.TarInfo(name)  # gettarinfo would strip a leading "/"
            info.size = os.path.getsize(source)
            with open(source, "rb") as f:
                t.addfile(info, f)
)";
  std::string command = "python3 -c " + Quoted(kScript) + " " + Quoted(path);
  for (const TarMember& m : members) {
    // The script takes its arguments in threes, so an empty link must still be passed, as ''.
    command += " " + Quoted(m.name) + " " + Quoted(m.source) + " " + Quoted(m.link);
  }
  Shell(command);
}

}  // namespace rwpm::test
