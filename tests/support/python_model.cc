/*
 * Probes for an interpreter that imports all three packages at once, and runs model scripts
 * through the shell, where a nonzero exit status becomes an exception.
 */
#include "support/python_model.h"

#include <cstdlib>

#include "support/shell.h"

namespace rwpm::test {

std::optional<std::string> PythonWithModels() { return PythonWith("import numpy, pyproj, h5py"); }

void RunModel(const std::string& python, const std::string& script,
              const std::vector<std::string>& args) {
  std::string command = python + " " + Quoted(std::string(RWPM_SAMPLE_DATA "/../hdf5/") + script);
  for (const std::string& a : args) command += " " + Quoted(a);
  Shell(command);
}

}  // namespace rwpm::test
