#include "support/python_model.h"

#include <cstdlib>

#include "support/shell.h"

namespace rwpm::test {

std::optional<std::string> PythonWithModels() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe =
        std::string(python) + " -c 'import numpy, pyproj, h5py' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return std::string(python);
  }
  return std::nullopt;
}

void RunModel(const std::string& python, const std::string& script,
              const std::vector<std::string>& args) {
  std::string command = python + " " + Quoted(std::string(RWPM_SAMPLE_DATA "/../hdf5/") + script);
  for (const std::string& a : args) command += " " + Quoted(a);
  Shell(command);
}

}  // namespace rwpm::test
