#include "hdf5/odim_hour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <hdf5.h>
#include <isa-l/igzip_lib.h>

#include "core/cell_words.h"
#include "core/failure.h"
#include "hdf5/library_lock.h"
#include "platform/startup.h"

namespace rwpm {

namespace {

// An identifier of the library's, closed with its own function on every path.
class Handle {
 public:
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  Handle(Handle&& o) noexcept : id_(o.id_), close_(o.close_) { o.id_ = -1; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }
  hid_t Release() { return std::exchange(id_, -1); }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

constexpr double kMaxCells = OdimHour::kMaxCells;
constexpr size_t kMaxImage = OdimHour::kMaxImage;
constexpr size_t kMaxText = 4096;

// An hour's file is 160 KB; one of more than OdimHour::kSmallImage (stored raw, or in small
// chunks, up to kMaxImage), and one whose cells are held whole (any layout but the one deflated
// chunk), is read by one thread at a time, so that threads reading such hours side by side hold
// one, not one each (OdimHour::kLargeHourMemory). Its buffers are let go after it.
std::mutex& LargeHourLock() {
  static std::mutex lock;
  return lock;
}

// Fails the hour with `code` unless `ok`.
void Require(bool ok, int32_t code) {
  if (!ok) IoCheck(code);
}

// Fails the hour with `code` and, on standard error, `grund`: what the code alone does not tell.
[[noreturn]] void Refuse(int32_t code, const char* grund) {
  EInOutError failure(code);
  failure.Grund = grund;
  throw failure;
}

// An hour is read from its own bytes only. The library follows links into other files, reads
// cells stored in files that a data set names, and loads filters from plugin folders; the hour
// is refused before any of them is reached.
constexpr char kOtherFile[] = "eine HDF5-Datei, die auf eine andere Datei verweist";
constexpr char kOtherCells[] =
    "eine HDF5-Datei, deren Zellen in einer anderen Datei liegen (externe oder virtuelle "
    "Speicherung)";
constexpr char kUnknownFilter[] =
    "eine HDF5-Datei, deren Zellen ein Filter speichert, den die HDF5-Bibliothek nicht eingebaut "
    "hat";
constexpr char kUnwritten[] = "eine HDF5-Datei, deren Zellen nicht alle geschrieben sind";
constexpr char kTooLarge[] =
    "eine HDF5-Datei, größer als eine RW-Stunde mit ihren Zellen unkomprimiert (2,9 MB)";
static_assert(kMaxImage == 2902144, "the reason tells the largest file");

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

// The group at `path`, not ok when the file has none there. Its attributes are then read by
// name from it: a path is walked from the root group on every call by path, and an hour's checks
// read 16 attributes of four groups.
Handle Group(hid_t file, const char* path) {
  return Handle(H5Oopen(file, path, H5P_DEFAULT), H5Oclose);
}

// The attribute `name` of `object`, when it is there and holds one value.
std::optional<Handle> OneValue(const Handle& object, const char* name) {
  if (!object.ok()) return std::nullopt;
  // Not asked first whether it is there: a missing one fails to open.
  Handle attribute(H5Aopen(object.get(), name, H5P_DEFAULT), H5Aclose);
  if (!attribute.ok()) return std::nullopt;
  Handle space(H5Aget_space(attribute.get()), H5Sclose);
  if (!space.ok() || H5Sget_simple_extent_npoints(space.get()) != 1) return std::nullopt;
  return attribute;
}

// A text attribute, fixed or variable length, ASCII or UTF-8, up to its first NUL. The texts
// that are compared are ASCII in either set; the library converts no fixed-length text of one set
// into the other, so the memory's set is the stored one.
std::optional<std::string> Text(const Handle& object, const char* name) {
  const auto attribute = OneValue(object, name);
  if (!attribute) return std::nullopt;
  Handle type(H5Aget_type(attribute->get()), H5Tclose);
  if (!type.ok() || H5Tget_class(type.get()) != H5T_STRING) return std::nullopt;
  Handle memory(H5Tcopy(H5T_C_S1), H5Tclose);
  const H5T_cset_t set = H5Tget_cset(type.get());
  if (!memory.ok() || set < 0 || H5Tset_cset(memory.get(), set) < 0) return std::nullopt;
  if (H5Tis_variable_str(type.get()) > 0) {
    char* text = nullptr;
    if (H5Tset_size(memory.get(), H5T_VARIABLE) < 0 ||
        H5Aread(attribute->get(), memory.get(), &text) < 0 || text == nullptr) {
      return std::nullopt;
    }
    std::string value(text, strnlen(text, kMaxText));
    H5free_memory(text);
    return value;
  }
  // One more byte than stored: a NUL-terminated memory type of the stored size would cut the last
  // character of a text stored without its NUL.
  const size_t size = H5Tget_size(type.get()) + 1;
  if (size == 1 || size > kMaxText || H5Tset_size(memory.get(), size) < 0) return std::nullopt;
  std::string value(size, '\0');
  if (H5Aread(attribute->get(), memory.get(), value.data()) < 0) return std::nullopt;
  value.resize(strnlen(value.data(), size));
  return value;
}

// A number attribute, integer or floating point.
std::optional<double> Number(const Handle& object, const char* name) {
  const auto attribute = OneValue(object, name);
  if (!attribute) return std::nullopt;
  Handle type(H5Aget_type(attribute->get()), H5Tclose);
  if (!type.ok()) return std::nullopt;
  const H5T_class_t kind = H5Tget_class(type.get());
  if (kind != H5T_FLOAT && kind != H5T_INTEGER) return std::nullopt;
  double value = 0;
  if (H5Aread(attribute->get(), H5T_NATIVE_DOUBLE, &value) < 0 || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// n as a whole number of tenths, if it is one (to a part in 10^9 of the double it came from).
std::optional<int64_t> Tenths(double n) {
  const double tenths = std::round(n * 10);
  if (!(std::fabs(tenths) <= 65535) || std::fabs(n * 10 - tenths) > 1e-9 * std::max(1.0, tenths)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(tenths);
}

// The word that a whole number between 0 and 65535 is, or -1 (no word is it).
int32_t Word(double n) { return n >= 0 && n <= 65535 && n == std::floor(n) ? static_cast<int32_t>(n) : -1; }

OdimGrid Grid(hid_t file) {
  const Handle where = Group(file, "/where");
  const auto projdef = Text(where, "projdef");
  const char* const names[] = {"xsize", "ysize", "xscale", "yscale", "UL_lon", "UL_lat"};
  double numbers[6];
  for (int i = 0; i < 6; ++i) {
    const auto n = Number(where, names[i]);
    Require(n.has_value(), io_code::kHdf5Grid);
    numbers[i] = *n;
  }
  Require(projdef.has_value(), io_code::kHdf5Grid);
  OdimGrid grid;
  grid.projdef = *projdef;
  grid.xsize = numbers[0];
  grid.ysize = numbers[1];
  grid.xscale = numbers[2];
  grid.yscale = numbers[3];
  grid.ul_lon = numbers[4];
  grid.ul_lat = numbers[5];
  Require(grid.xsize * grid.ysize <= kMaxCells, io_code::kHdf5Grid);
  return grid;
}

// The links on the way to what an hour's checks and cells are read from, each after the group
// that holds it.
constexpr const char* kLinksFollowed[] = {"/dataset1",       "/dataset1/what",
                                          "/dataset1/data1", "/dataset1/data1/what",
                                          "/dataset1/data1/data", "/where"};

// Every link on the way to what is read is a hard one, checked from the root down, so that the
// library never follows one: an external link opens the file it names, a user-defined one runs
// what its class says, and a soft one may lead through either. A link that is not there (or
// whose group is not) is left to the open that then fails.
void CheckOwnPaths(hid_t file) {
  for (const char* link : kLinksFollowed) {
    H5L_info_t info;
    if (H5Lget_info(file, link, &info, H5P_DEFAULT) < 0) continue;
    if (info.type != H5L_TYPE_HARD) Refuse(io_code::kHdf5Damaged, kOtherFile);
  }
}

// The cells, as the data set's creation list `create` says, are stored in the hour itself, and
// only behind the library's own filters: none is loaded from elsewhere.
void CheckOwnCells(hid_t create) {
  if (H5Pget_layout(create) == H5D_VIRTUAL || H5Pget_external_count(create) != 0) {
    Refuse(io_code::kHdf5Damaged, kOtherCells);
  }
  const int filters = H5Pget_nfilters(create);
  Require(filters >= 0, io_code::kHdf5Damaged);
  for (int i = 0; i < filters; ++i) {
    unsigned flags = 0, filter_config = 0;
    size_t n = 0;
    const H5Z_filter_t filter = H5Pget_filter2(create, static_cast<unsigned>(i), &flags, &n,
                                               nullptr, 0, nullptr, &filter_config);
    if (filter < 0 || H5Zfilter_avail(filter) <= 0) Refuse(io_code::kHdf5Damaged, kUnknownFilter);
  }
}

// The data set of ysize x xsize unsigned 16-bit cells.
Handle Data(hid_t file, const OdimGrid& grid) {
  Handle data(H5Dopen2(file, "/dataset1/data1/data", H5P_DEFAULT), H5Dclose);
  Require(data.ok(), io_code::kHdf5NotRw);
  Handle type(H5Dget_type(data.get()), H5Tclose);
  Require(type.ok() && H5Tget_class(type.get()) == H5T_INTEGER && H5Tget_size(type.get()) == 2 &&
              H5Tget_sign(type.get()) == H5T_SGN_NONE,
          io_code::kHdf5NotRw);
  Handle space(H5Dget_space(data.get()), H5Sclose);
  hsize_t dims[2] = {0, 0};
  Require(space.ok() && H5Sget_simple_extent_ndims(space.get()) == 2 &&
              H5Sget_simple_extent_dims(space.get(), dims, nullptr) == 2 &&
              static_cast<double>(dims[0]) == grid.ysize &&
              static_cast<double>(dims[1]) == grid.xsize,
          io_code::kHdf5NotRw);
  return data;
}

// The library keeps a file image in buffers of its own, copied for the access list and again for
// the open file (2.6 MB an hour, 60 MB for an image of 30 MB). These callbacks give it the
// caller's image instead, the one that the reader's access list points at, which it only reads:
// it is opened read-only and never grows.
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
// it again, and the heap shrank and grew with it, all under the library's lock (about half of the
// 0.6 ms an hour that it was held, which bounded a year on many threads). With 1 MB a list one is
// kept for the next file; the other lists keep their bounds. What a large hour left in them is
// given back after it (EndLarge).
bool KeepFileStructures() {
  return H5set_free_list_limits(4 << 20, 1 << 20, 4 << 20, 256 << 10, 16 << 20, 1 << 20) >= 0;
}

// The access list of a reader's images, made at its first: the image in memory, the metadata
// cache held at 128 KB as the library counts it, the stored size of its entries (it grew to
// 25 MB on small chunks; held at 1 MB, a chunk index's nodes took 5 MB in memory for chunks of
// 10 x 10 cells, now 0.5 MB, no slower), the image's callbacks.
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

// `name` tells the image apart from those that other threads have open: the library takes a
// second open of a name for the file already open under it.
Handle OpenImage(const unsigned char* bytes, size_t size, const std::string& name,
                 ImageAccess& access) {
  Require(size >= 8 && std::memcmp(bytes, "\x89HDF\r\n\x1a\n", 8) == 0, io_code::kHdf5Damaged);
  if (size > kMaxImage) Refuse(io_code::kHdf5NotRw, kTooLarge);
  // The library's own printing of its errors would go to standard error.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  static const bool kept = KeepFileStructures();
  (void)kept;
  // The library would load a filter that it lacks from HDF5_PLUGIN_PATH or its default folder,
  // running that plugin's code in the program; the deflate filter is built in.
  static const bool no_plugins = H5PLset_loading_state(0) >= 0;
  Require(no_plugins, io_code::kHdf5Damaged);
  // Made once for the reader: making it took a third of the image's opening, under the lock.
  MakeAccessList(access);
  // The image in memory, whatever gave it: a file, an inflated file, an archive member.
  access.image = const_cast<unsigned char*>(bytes);
  Require(H5Pset_file_image(access.list, access.image, size) >= 0, io_code::kOutOfMemory);
  Handle file(H5Fopen(name.c_str(), H5F_ACC_RDONLY, access.list), H5Fclose);
  if (!file.ok()) IoCheck(Truncated() ? io_code::kReadPastEnd : io_code::kHdf5Damaged);
  return file;
}

OdimScaling Product(hid_t f) {
  const auto conventions = Text(Group(f, "/"), "Conventions");
  Require(conventions && conventions->rfind("ODIM_H5/", 0) == 0, io_code::kHdf5NotRw);
  Require(Text(Group(f, "/dataset1/what"), "prodname") == "RW", io_code::kHdf5NotRw);
  const Handle what = Group(f, "/dataset1/data1/what");
  Require(Text(what, "quantity") == "ACRR", io_code::kHdf5NotRw);
  const auto gain = Number(what, "gain"), offset = Number(what, "offset");
  const auto nodata = Number(what, "nodata"), undetect = Number(what, "undetect");
  Require(gain && offset && nodata && undetect, io_code::kHdf5NotRw);
  const auto per_word = Tenths(*gain), base = Tenths(*offset);
  Require(per_word && base && *per_word > 0 && *base >= 0 && Word(*nodata) >= 0 &&
              Word(*undetect) >= 0,
          io_code::kHdf5NotRw);
  return {static_cast<uint32_t>(*per_word), static_cast<uint32_t>(*base),
          static_cast<uint16_t>(Word(*nodata)), static_cast<uint16_t>(Word(*undetect))};
}

void CheckEnd(hid_t f, std::string_view end) {
  const Handle what = Group(f, "/dataset1/what");
  const auto end_date = Text(what, "enddate");
  const auto end_time = Text(what, "endtime");
  Require(end_date && end_time && *end_date + *end_time == std::string(end) + "00",
          io_code::kHdf5OtherHour);
}

// What an hour's stored data needs after the library's calls.
enum class Stored { kRead, kDeflated };

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// How the cells are stored: the layout, the cells of a chunk (rows, columns), and whether the
// chunks are little-endian words behind the deflate filter alone, which ISA-L inflates (1.5 ms
// against the library's 6.5 ms with zlib for the 2.6 MB of a real hour) and any other chunks the
// library reads.
struct Layout {
  H5D_layout_t kind = H5D_LAYOUT_ERROR;
  hsize_t chunk[2] = {0, 0};
  bool deflated = false;
};

Layout LayoutOf(hid_t data) {
  Handle create(H5Dget_create_plist(data), H5Pclose);
  Handle type(H5Dget_type(data), H5Tclose);
  Require(create.ok() && type.ok(), io_code::kHdf5Damaged);
  CheckOwnCells(create.get());
  Layout layout;
  layout.kind = H5Pget_layout(create.get());
  if (layout.kind != H5D_CHUNKED) return layout;
  hsize_t* const chunk = layout.chunk;
  Require(H5Pget_chunk(create.get(), 2, chunk) == 2 && chunk[0] > 0 && chunk[1] > 0 &&
              static_cast<double>(chunk[0]) <= kMaxCells &&
              static_cast<double>(chunk[1]) <= kMaxCells / static_cast<double>(chunk[0]),
          io_code::kHdf5Damaged);
  unsigned flags = 0;
  size_t n = 0;
  unsigned filter_config = 0;
  layout.deflated = kLittleEndian && H5Tget_order(type.get()) == H5T_ORDER_LE &&
                    H5Pget_nfilters(create.get()) == 1 &&
                    H5Pget_filter2(create.get(), 0, &flags, &n, nullptr, 0, nullptr,
                                   &filter_config) == H5Z_FILTER_DEFLATE;
  return layout;
}

// Each chunk as stored, place by place, into `bytes` and then `take(row, column, mask)`, every
// one found by its place as a read finds it: one look-up in the index each (the library's
// listing of chunks by number walks the index up to the chunk on every call, which made small
// chunks cost the square of their number). Places without a chunk, whose cells a read would give
// as the fill value, were never written (or their index damaged): the hour has no values there.
// An index with more chunks than there are places is damaged; a chunk stored without its filter
// must hold the whole chunk (a damaged mask would have the library take compressed bytes for the
// cells).
template <typename Take>
void EachChunk(hid_t data, const OdimGrid& grid, const Layout& layout,
               std::vector<unsigned char>& bytes, Take take) {
  const auto rows = static_cast<hsize_t>(grid.ysize), columns = static_cast<hsize_t>(grid.xsize);
  const hsize_t* const chunk = layout.chunk;
  const hsize_t expected = (rows + chunk[0] - 1) / chunk[0] * ((columns + chunk[1] - 1) / chunk[1]);
  Handle space(H5Dget_space(data), H5Sclose);
  hsize_t chunks = 0;
  Require(space.ok() && H5Dget_num_chunks(data, space.get(), &chunks) >= 0 && chunks <= expected,
          io_code::kHdf5Damaged);
  if (chunks < expected) Refuse(io_code::kHdf5NotRw, kUnwritten);
  const hsize_t whole = 2 * chunk[0] * chunk[1];
  for (hsize_t row = 0; row < rows; row += chunk[0]) {
    for (hsize_t column = 0; column < columns; column += chunk[1]) {
      const hsize_t origin[2] = {row, column};
      hsize_t stored = 0;
      Require(H5Dget_chunk_storage_size(data, origin, &stored) >= 0 && stored > 0 &&
                  stored <= kMaxImage,
              io_code::kHdf5Damaged);
      bytes.resize(stored);
      uint32_t mask = 0;
      Require(H5Dread_chunk(data, H5P_DEFAULT, origin, &mask, bytes.data()) >= 0 &&
                  (mask == 0 || stored == whole),
              io_code::kHdf5Damaged);
      take(row, column, mask);
    }
  }
}

// The rows of the chunk that a band holds at once: 32 KB, which stay in the processor's nearest
// cache while they are checked and added.
constexpr size_t kBandBytes = 32 * 1024;

// `state` begun on the zlib stream `chunk`, whose Adler-32 it checks at the stream's end.
void StartZlib(inflate_state& state, const std::vector<unsigned char>& chunk) {
  isal_inflate_init(&state);
  state.crc_flag = ISAL_ZLIB;
  state.next_in = const_cast<uint8_t*>(chunk.data());
  state.avail_in = static_cast<uint32_t>(chunk.size());
}

// The zlib stream of `chunk` into the `bytes` bytes at `cells`, its Adler-32 checked.
void Inflate(const std::vector<unsigned char>& chunk, uint16_t* cells, size_t bytes) {
  inflate_state state;
  StartZlib(state, chunk);
  state.next_out = reinterpret_cast<uint8_t*>(cells);
  state.avail_out = static_cast<uint32_t>(bytes);
  Require(isal_inflate(&state) == ISAL_DECOMP_OK && state.block_state == ISAL_BLOCK_FINISH &&
              state.avail_out == 0,
          io_code::kHdf5Damaged);
}

// The deflated chunks inflated one by one into `cells`, each a band of its rows at a time: a
// chunk may be nearly the whole grid, whose copy would double the words held. A chunk's cells
// beyond the grid's edge are stored too, and dropped.
void ReadDeflatedChunks(hid_t data, const OdimGrid& grid, const Layout& layout,
                        std::vector<unsigned char>& chunk, uint16_t* cells) {
  const auto rows = static_cast<size_t>(grid.ysize), columns = static_cast<size_t>(grid.xsize);
  const auto chunk_rows = static_cast<size_t>(layout.chunk[0]);
  const auto chunk_columns = static_cast<size_t>(layout.chunk[1]);
  const size_t band_rows =
      std::min(chunk_rows, std::max<size_t>(1, kBandBytes / 2 / chunk_columns));
  std::vector<uint16_t> band(band_rows * chunk_columns);
  EachChunk(data, grid, layout, chunk, [&](hsize_t row, hsize_t column, uint32_t mask) {
    const auto top = static_cast<size_t>(row), left = static_cast<size_t>(column);
    const size_t width = std::min(chunk_columns, columns - left);
    inflate_state state;
    if (mask == 0) StartZlib(state, chunk);
    for (size_t r = 0; r < chunk_rows; r += band_rows) {
      const size_t n = std::min(band_rows, chunk_rows - r);
      // A chunk stored without its filter holds the whole chunk (EachChunk made sure).
      const unsigned char* from = chunk.data() + r * chunk_columns * 2;
      if (mask == 0) {
        state.next_out = reinterpret_cast<uint8_t*>(band.data());
        state.avail_out = static_cast<uint32_t>(n * chunk_columns * 2);
        Require(isal_inflate(&state) == ISAL_DECOMP_OK && state.avail_out == 0,
                io_code::kHdf5Damaged);
        from = reinterpret_cast<const unsigned char*>(band.data());
      }
      for (size_t i = 0; i < n && top + r + i < rows; ++i) {
        std::memcpy(cells + (top + r + i) * columns + left, from + i * chunk_columns * 2,
                    width * 2);
      }
    }
    Require(mask != 0 || state.block_state == ISAL_BLOCK_FINISH, io_code::kHdf5Damaged);
  });
}

// The library's own read, a band of chunk rows at a time: its read of a whole data set keeps a
// few kilobytes for each of its chunks at once (1.3 GB for chunks of 2 x 2 cells).
void LibraryRead(hid_t data, const OdimGrid& grid, const Layout& layout, uint16_t* cells) {
  constexpr hsize_t kChunksABand = 1024;
  const auto rows = static_cast<hsize_t>(grid.ysize), columns = static_cast<hsize_t>(grid.xsize);
  hsize_t band = rows;
  if (layout.kind == H5D_CHUNKED) {
    const hsize_t across = (columns + layout.chunk[1] - 1) / layout.chunk[1];
    band = layout.chunk[0] * std::max<hsize_t>(1, kChunksABand / across);
  }
  Handle space(H5Dget_space(data), H5Sclose);
  Require(space.ok(), io_code::kHdf5Damaged);
  for (hsize_t row = 0; row < rows; row += band) {
    const hsize_t start[2] = {row, 0}, count[2] = {std::min(band, rows - row), columns};
    Handle memory(H5Screate_simple(2, count, nullptr), H5Sclose);
    Require(memory.ok() &&
                H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count,
                                    nullptr) >= 0 &&
                H5Dread(data, H5T_NATIVE_UINT16, memory.get(), space.get(), H5P_DEFAULT,
                        cells + row * columns) >= 0,
            io_code::kHdf5Damaged);
  }
}

// The usual layout: one deflated chunk of the whole grid, which is inflated without the words
// of the whole hour held.
bool Usual(const Layout& layout, const OdimGrid& grid) {
  return layout.kind == H5D_CHUNKED && layout.deflated &&
         static_cast<double>(layout.chunk[0]) == grid.ysize &&
         static_cast<double>(layout.chunk[1]) == grid.xsize;
}

// Every stored word into `words` (ysize x xsize of them and one more); the usual layout only
// into `chunk`, to be inflated once the library's lock is let go.
Stored ReadCells(hid_t data, const OdimGrid& grid, const Layout& layout,
                 std::vector<unsigned char>& chunk, std::vector<uint16_t>& words) {
  const auto cells = static_cast<size_t>(grid.xsize * grid.ysize);
  const size_t bytes = cells * 2;
  const auto all = [&] {
    words.resize(cells + 1);
    return words.data();
  };
  if (layout.kind != H5D_CHUNKED) {
    // Cells never written (or whose address is damaged) the library would quietly read as its
    // fill value.
    H5D_space_status_t status = H5D_SPACE_STATUS_ERROR;
    Require(H5Dget_space_status(data, &status) >= 0, io_code::kHdf5Damaged);
    if (status == H5D_SPACE_STATUS_NOT_ALLOCATED) Refuse(io_code::kHdf5NotRw, kUnwritten);
    Require(H5Dget_storage_size(data) == bytes, io_code::kHdf5Damaged);
  } else if (!layout.deflated) {
    EachChunk(data, grid, layout, chunk, [](hsize_t, hsize_t, uint32_t) {});
  } else if (Usual(layout, grid)) {
    uint32_t skipped = 0;
    EachChunk(data, grid, layout, chunk, [&](hsize_t, hsize_t, uint32_t mask) { skipped = mask; });
    if (skipped == 0) return Stored::kDeflated;
    std::memcpy(all(), chunk.data(), bytes);
    return Stored::kRead;
  } else {
    ReadDeflatedChunks(data, grid, layout, chunk, all());
    return Stored::kRead;
  }
  LibraryRead(data, grid, layout, all());
  return Stored::kRead;
}

// All ones when `w` is neither the nodata nor the undetect word, else 0: a mask rather than a
// branch, which the cells' data would make the processor mispredict (it took 1.2 ms an hour).
inline uint16_t Counts(uint16_t w, uint16_t nodata, uint16_t undetect) {
  return static_cast<uint16_t>(-static_cast<uint16_t>((w != nodata) & (w != undetect)));
}

// At least the most that a stored word of `words` adds, in 0.1 mm: the largest word that counts,
// scaled (the scaling grows with the word).
inline uint32_t Most(const OdimScaling& s, const uint16_t* __restrict words, size_t count) {
  uint16_t largest = 0;
  for (size_t i = 0; i < count; ++i) {
    const auto w = static_cast<uint16_t>(words[i] & Counts(words[i], s.nodata, s.undetect));
    largest = largest > w ? largest : w;
  }
  return largest * s.per_word + s.base;
}

// What a stored word adds, in 0.1 mm, in 16-bit arithmetic: Read made sure that every value fits.
struct Adds {
  explicit Adds(const OdimScaling& s)
      : per_word(static_cast<uint16_t>(s.per_word)), base(static_cast<uint16_t>(s.base)),
        nodata(s.nodata), undetect(s.undetect) {}
  uint16_t operator()(uint16_t w) const {
    return static_cast<uint16_t>((w * per_word + base) & Counts(w, nodata, undetect));
  }
  uint16_t per_word, base, nodata, undetect;
};

// The runs from `span` on whose source cells lie in the band of `count` cells from cell `first`
// of the file's grid, added from `band` into the counters of their product cells. Returns the
// first run past the band.
inline const GridSpan* AddSpans(uint16_t* counters, const uint16_t* band, size_t first,
                                size_t count, const GridSpan* span, const GridSpan* end,
                                Adds adds) {
  for (; span != end && span->source < first + count; ++span) {
    uint16_t* __restrict to = counters + span->cell;
    const uint16_t* __restrict from = band + (span->source - first);
    for (uint32_t i = 0; i < span->count; ++i) to[i] = static_cast<uint16_t>(to[i] + adds(from[i]));
  }
  return span;
}

// A band's two loops, each compiled for the baseline and, where the build has it, for AVX2, as
// the cell words' loops are (core/cell_words.h); picked once for the processor.
struct BandLoops {
  uint32_t (*most)(const OdimScaling&, const uint16_t*, size_t);
  const GridSpan* (*add)(uint16_t*, const uint16_t*, size_t, size_t, const GridSpan*,
                         const GridSpan*, Adds);
};

uint32_t MostBaseline(const OdimScaling& s, const uint16_t* words, size_t count) {
  return Most(s, words, count);
}
const GridSpan* AddSpansBaseline(uint16_t* counters, const uint16_t* band, size_t first,
                                 size_t count, const GridSpan* span, const GridSpan* end,
                                 Adds adds) {
  return AddSpans(counters, band, first, count, span, end, adds);
}

#if RWPM_CELL_WORDS_AVX2
__attribute__((target("avx2"))) uint32_t MostAvx2(const OdimScaling& s, const uint16_t* words,
                                                  size_t count) {
  return Most(s, words, count);
}
__attribute__((target("avx2"))) const GridSpan* AddSpansAvx2(uint16_t* counters,
                                                             const uint16_t* band, size_t first,
                                                             size_t count, const GridSpan* span,
                                                             const GridSpan* end, Adds adds) {
  return AddSpans(counters, band, first, count, span, end, adds);
}
#endif

BandLoops PickBandLoops() {
#if RWPM_CELL_WORDS_AVX2
  if (__builtin_cpu_supports("avx2")) return {MostAvx2, AddSpansAvx2};
#endif
  return {MostBaseline, AddSpansBaseline};
}


// The hour's one deflated chunk inflated band by band of rows into `band`, and each band, once
// its largest value is known to fit, added into one pass of Summe as `spans` map it; the pass is
// begun with `guess` for its bound and raised as the bands tell. Returns at least the largest
// value that the hour adds; fails with io_code::kHdf5Damaged as Inflate would, and then with
// io_code::kHdf5NotRw when a value is above UINT16_MAX, as Read does.
uint32_t InflateAndAdd(const std::vector<unsigned char>& chunk, const OdimGrid& grid,
                       const OdimScaling& s, const std::vector<GridSpan>& spans,
                       std::vector<uint16_t>& band, SumGrid& Summe, uint16_t guess) {
  const auto rows = static_cast<size_t>(grid.ysize), columns = static_cast<size_t>(grid.xsize);
  const size_t band_rows = std::max<size_t>(1, kBandBytes / 2 / columns);
  band.resize(band_rows * columns);
  inflate_state state;
  StartZlib(state, chunk);
  static const BandLoops loops = PickBandLoops();
  const Adds adds(s);
  const GridSpan* span = spans.data();
  const GridSpan* const spans_end = span + spans.size();
  uint16_t* const counters = Summe.BeginPass(guess);
  uint32_t most = 0;
  bool fits = true;
  for (size_t row = 0; row < rows; row += band_rows) {
    const size_t first = row * columns, count = std::min(band_rows, rows - row) * columns;
    state.next_out = reinterpret_cast<uint8_t*>(band.data());
    state.avail_out = static_cast<uint32_t>(count * 2);
    Require(isal_inflate(&state) == ISAL_DECOMP_OK && state.avail_out == 0,
            io_code::kHdf5Damaged);
    if (!fits) continue;  // the rest is inflated only for its checks
    most = std::max(most, loops.most(s, band.data(), count));
    fits = most <= UINT16_MAX;
    if (!fits) continue;
    Summe.RaisePass(static_cast<uint16_t>(most));
    span = loops.add(counters, band.data(), first, count, span, spans_end, adds);
  }
  Require(state.block_state == ISAL_BLOCK_FINISH, io_code::kHdf5Damaged);
  Require(fits, io_code::kHdf5NotRw);
  Summe.EndPass(static_cast<uint16_t>(most));
  return most;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The library keeps some of what it allocated when it fails on a damaged file (about 400 bytes a
// file); a sanitized build must not take that for a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:H5\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

static_assert(std::is_same_v<hid_t, decltype(ImageAccess::list)>);

ImageAccess::~ImageAccess() {
  if (list < 0) return;
  const std::lock_guard<SpinThenSleepMutex> library(LibraryLock());
  H5Pclose(list);
}

OdimHour::OdimHour(SharedGridMaps* maps)
    : own_maps_(maps == nullptr ? std::make_unique<SharedGridMaps>() : nullptr),
      maps_(maps == nullptr ? own_maps_.get() : maps),
      large_(LargeHourLock(), std::defer_lock) {}

bool OdimHour::Open(const unsigned char* bytes, size_t size, std::string_view end) {
  Stored stored = Stored::kRead;
  for (;;) {
    {
      // Declared first, so that the library's identifiers are closed while it is held.
      const std::lock_guard<SpinThenSleepMutex> library(LibraryLock());
      const Handle file =
          OpenImage(bytes, size, "hour-" + std::to_string(reinterpret_cast<uintptr_t>(this)),
                    access_);
      CheckOwnPaths(file.get());
      scaling_ = Product(file.get());
      CheckEnd(file.get(), end);
      grid_ = Grid(file.get());
      const Handle data = Data(file.get(), grid_);
      const Layout layout = LayoutOf(data.get());
      if (large_.owns_lock() || Usual(layout, grid_)) {
        stored = ReadCells(data.get(), grid_, layout, chunk_, words_);
        break;
      }
    }
    // Its cells are held whole: read as a large hour, the file opened again once its turn came
    // (taken without the library's lock, which the large hour being read needs).
    large_.lock();
  }
  // The map takes none of the library, and another thread may be making it for all.
  map_ = maps_->For(grid_);
  return stored == Stored::kDeflated;
}

void OdimHour::Finish(bool deflated) {
  const auto cells = static_cast<size_t>(grid_.xsize * grid_.ysize);
  if (deflated) {
    words_.resize(cells + 1);
    Inflate(chunk_, words_.data(), cells * 2);
  }
  // What the map gives for a centre outside the grid: a word that adds nothing.
  words_[cells] = scaling_.nodata;
  most_ = Most(scaling_, words_.data(), cells);
  Require(most_ <= UINT16_MAX, io_code::kHdf5NotRw);
  ready_ = true;
}

void OdimHour::EndLarge(bool keep_words) {
  if (!large_.owns_lock()) return;
  std::vector<unsigned char>().swap(image_);
  std::vector<unsigned char>().swap(chunk_);
  if (!keep_words) std::vector<uint16_t>().swap(words_);
  {
    const std::lock_guard<SpinThenSleepMutex> library(LibraryLock());
    H5garbage_collect();
  }
  // The library's thousands of small blocks for a file in small chunks stayed in this thread's
  // heap (7 MB for chunks of 10 x 10 cells), in each thread that read such an hour.
  GiveBackFreedMemory();
  large_.unlock();
}

// Ends a large hour when the reading that began it ends, however it ends.
struct OdimHour::LargeEnds {
  OdimHour& hour;
  bool keep_words;
  ~LargeEnds() { hour.EndLarge(keep_words); }
};

void OdimHour::Read(const unsigned char* bytes, size_t size, std::string_view end) {
  // The words stay for Words(): Read is for those who look at them; the run adds with AddFrom.
  const LargeEnds ends{*this, true};
  ready_ = false;
  Finish(Open(bytes, size, end));
}

void OdimHour::ReadAndAdd(const unsigned char* bytes, size_t size, std::string_view end,
                          SumGrid& Summe) {
  const LargeEnds ends{*this, false};
  ready_ = false;
  const bool deflated = Open(bytes, size, end);
  if (!deflated || map_->Spans().empty()) {
    Finish(deflated);
    Add(Summe);
    ready_ = false;
    return;
  }
  // The pass is begun with the last hour's largest value, as hours of a period are alike: so
  // that the counters are measured before the pass, rather than folded in it.
  const auto guess = static_cast<uint16_t>(std::min<uint32_t>(most_, UINT16_MAX));
  most_ = InflateAndAdd(chunk_, grid_, scaling_, map_->Spans(), band_, Summe, guess);
}

template <typename Use>
void OdimHour::WithImage(ByteSource& in, Use use) {
  const LargeEnds ends{*this, true};
  // Read piece by piece into room for kSmallImage, kept from hour to hour, and once the file is
  // larger into room for the largest, as a large hour: its pages are taken only as they are read
  // (a vector grown as it goes held the old and the new copy), and at most one byte past it.
  image_.reserve(kSmallImage);
  size_t have = 0;
  for (;;) {
    if (have == kSmallImage && !large_.owns_lock()) {
      large_.lock();
      image_.reserve(kMaxImage + 1);
    }
    const size_t room = large_.owns_lock() ? kMaxImage + 1 : kSmallImage;
    const size_t piece = std::min(kPiece, room - have);
    image_.resize(have + piece);
    size_t got = 0;
    IoCheck(in.Read(image_.data() + have, piece, got));
    have += got;
    if (have > kMaxImage) Refuse(io_code::kHdf5NotRw, kTooLarge);
    if (got < piece) break;
  }
  use(have);
}

void OdimHour::ReadFrom(ByteSource& in, std::string_view end) {
  ready_ = false;
  WithImage(in, [&](size_t size) { Read(image_.data(), size, end); });
}

void OdimHour::AddFrom(ByteSource& in, std::string_view end, SumGrid& Summe) {
  ready_ = false;
  WithImage(in, [&](size_t size) { ReadAndAdd(image_.data(), size, end, Summe); });
}

void OdimHour::Add(SumGrid& Summe) const {
  if (!ready_) return;
  const Adds adds(scaling_);
  const uint32_t* __restrict map = map_->Cells().data();
  const uint16_t* __restrict words = words_.data();
  uint16_t* __restrict counters = Summe.BeginPass(static_cast<uint16_t>(most_));
  for (size_t i = 0; i < SumGrid::kCells; ++i) {
    counters[i] = static_cast<uint16_t>(counters[i] + adds(words[map[i]]));
  }
  Summe.EndPass(static_cast<uint16_t>(most_));
}

}  // namespace rwpm
