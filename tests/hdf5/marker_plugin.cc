// A library in a folder that the HDF5 library would search for filter plugins: loading it runs
// its constructor, which leaves the file that RWPM_PLUGIN_MARK names, so that a test sees whether
// the program loaded it.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void Mark() {
  if (const char* path = std::getenv("RWPM_PLUGIN_MARK")) {
    if (FILE* f = std::fopen(path, "w")) std::fclose(f);
  }
}
