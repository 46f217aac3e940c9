// Independent models of what the program computes, in Python with numpy, pyproj and h5py
// (Debian's python3-numpy, python3-pyproj, python3-h5py), from the scripts in tests/hdf5/.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include "support/gdal_reader.h"  // GdalRequired
#endif

namespace rwpm::test {

#ifndef _WIN32
/// The Python interpreter that has numpy, pyproj and h5py, or nullopt when none does.
std::optional<std::string> PythonWithModels();

/// Runs tests/hdf5/`script` with `args`; throws when it fails.
void RunModel(const std::string& python, const std::string& script,
              const std::vector<std::string>& args);
#else
// Under wine there is no Python to call: the tests that need the models skip.
inline std::optional<std::string> PythonWithModels() { return std::nullopt; }
inline bool GdalRequired() { return false; }
inline void RunModel(const std::string&, const std::string&, const std::vector<std::string>&) {
  throw std::logic_error("no models on Windows");
}
#endif

}  // namespace rwpm::test

/// In a test: the interpreter, or a skip (a failure when CI requires the checks).
#define RWPM_NEED_PYTHON_MODELS(python)                                                     \
  const auto python##_found = ::rwpm::test::PythonWithModels();                              \
  if (!python##_found) {                                                                     \
    if (::rwpm::test::GdalRequired()) FAIL() << "no python3 with numpy, pyproj and h5py";    \
    GTEST_SKIP() << "no python3 with numpy, pyproj and h5py";                                \
  }                                                                                          \
  const std::string python = *python##_found
