#include "hdf5/file_image.h"

#include <cstring>
#include <mutex>

#include "core/failure.h"
#include "hdf5/hour_limits.h"
#include "hdf5/library_lock.h"
#include "hdf5/refusal.h"
#include "streams/hdf5_signature.h"

#if defined(__SANITIZE_ADDRESS__)
// The library keeps some of what it allocated when it fails on a damaged file (about 400 bytes a
// file); a sanitized build must not take that for a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:H5\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace rwpm::hdf5 {

namespace {

constexpr char kTooLarge[] =
    "eine HDF5-Datei, größer als eine RW-Stunde mit ihren Zellen unkomprimiert (2,9 MB)";
static_assert(kHourMaxImage == 2902144, "the reason tells the largest file");

// True when the library's error stack tells of a file shorter than its superblock says.
bool Truncated() {
  bool found = false;
  H5Ewalk2(
      H5E_DEFAULT, H5E_WALK_DOWNWARD,
      [](unsigned, const H5E_error2_t* e, void* data) -> herr_t {
        if (e->min_num == H5E_TRUNCATED) *static_cast<bool*>(data) = true;
        return 0;
      },
      &found);
  return found;
}

// The library keeps a file image in buffers of its own, copied for the access list and again for
// the open file, which would hold an hour two more times. These callbacks give it the caller's
// image instead, the one that the reader's access list points at, which it only reads: it is
// opened read-only and never grows.
void* TheImage(size_t, H5FD_file_image_op_t, void* access) {
  return static_cast<ImageAccess*>(access)->image;
}
void* NoCopy(void* dest, const void* src, size_t, H5FD_file_image_op_t, void*) {
  return dest == src ? dest : nullptr;
}
void* NoGrowth(void*, size_t, H5FD_file_image_op_t, void*) { return nullptr; }
herr_t NoRelease(void*, H5FD_file_image_op_t, void*) { return 0; }
void* SameAccess(void* access) { return access; }
herr_t NoAccessRelease(void*) { return 0; }

// Every open file has a metadata cache of about 520 KB, taken from one of the library's free lists
// of structures, which keeps only 64 KB a list by default: each hour allocated, zeroed and freed
// it again, and the heap shrank and grew with it, all under the library's lock, whose hold bounds
// a run on many threads (bench/notes-hdf5.md). With 1 MB a list one is kept for the next file;
// the other lists keep their bounds. What a large hour left in them is given back after it
// (OdimHour::EndLarge).
bool KeepFileStructures() {
  return H5set_free_list_limits(4 << 20, 1 << 20, 4 << 20, 256 << 10, 16 << 20, 1 << 20) >= 0;
}

// The access list of a reader's images, made at its first: the image in memory, the metadata
// cache held at 128 KB of its entries' stored size as the library counts it (unbounded, it grew
// with the number of chunks, and so did the memory of a chunk index's nodes; held, it is no
// slower: bench/notes-hdf5.md), the image's callbacks.
void MakeAccessList(ImageAccess& access) {
  if (access.list >= 0) return;
  Handle list(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  H5AC_cache_config_t cache;
  cache.version = H5AC__CURR_CACHE_CONFIG_VERSION;
  Require(list.ok() && H5Pget_mdc_config(list.get(), &cache) >= 0, io_code::kOutOfMemory);
  cache.set_initial_size = 1;
  cache.initial_size = cache.min_size = 128 << 10;
  cache.max_size = 128 << 10;
  cache.incr_mode = H5C_incr__off;
  cache.flash_incr_mode = H5C_flash_incr__off;
  cache.decr_mode = H5C_decr__off;
  H5FD_file_image_callbacks_t callbacks = {TheImage,   NoCopy,          NoGrowth, NoRelease,
                                           SameAccess, NoAccessRelease, &access};
  Require(H5Pset_mdc_config(list.get(), &cache) >= 0 &&
              H5Pset_fapl_core(list.get(), 1 << 16, 0) >= 0 &&
              H5Pset_fclose_degree(list.get(), H5F_CLOSE_STRONG) >= 0 &&
              H5Pset_file_image_callbacks(list.get(), &callbacks) >= 0,
          io_code::kOutOfMemory);
  access.list = list.Release();
}

}  // namespace

ImageAccess::~ImageAccess() {
  if (list < 0) return;
  const std::lock_guard<SpinThenSleepMutex> library(LibraryLock());
  H5Pclose(list);
}

void RefuseTooLarge() { Refuse(io_code::kHdf5NotRw, kTooLarge); }

Handle OpenImage(const unsigned char* bytes, size_t size, const std::string& name,
                 ImageAccess& access) {
  Require(size >= kHdf5SignatureSize && std::memcmp(bytes, kHdf5Signature, kHdf5SignatureSize) == 0,
          io_code::kHdf5Damaged);
  if (size > kHourMaxImage) RefuseTooLarge();
  // The library's own printing of its errors would go to standard error.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  static const bool kept = KeepFileStructures();
  (void)kept;
  // An hour is read from its own bytes only: the library would load a filter that it lacks from
  // HDF5_PLUGIN_PATH or its default folder, running that plugin's code in the program; the
  // deflate filter is built in.
  static const bool no_plugins = H5PLset_loading_state(0) >= 0;
  Require(no_plugins, io_code::kHdf5Damaged);
  // Made once for the reader: making it is a good part of the opening, under the lock.
  MakeAccessList(access);
  access.image = const_cast<unsigned char*>(bytes);
  Require(H5Pset_file_image(access.list, access.image, size) >= 0, io_code::kOutOfMemory);
  Handle file(H5Fopen(name.c_str(), H5F_ACC_RDONLY, access.list), H5Fclose);
  if (!file.ok()) IoCheck(Truncated() ? io_code::kReadPastEnd : io_code::kHdf5Damaged);
  return file;
}

}  // namespace rwpm::hdf5
