#include "core/rw_file.h"

#include <cstring>
#include <new>

#include "core/failure.h"

namespace rwpm {

namespace {

constexpr unsigned char kEndOfHeader = 3;
constexpr size_t kPage = 4096;

constexpr size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

// Page-aligned, as the kernel's copy into a buffer just past a page start is several times
// slower; not zeroed, which would touch pages that most runs never use (bench/notes.md).
// Aligned new rather than aligned_alloc, which the Windows C runtime lacks.
RwFileBuffer::RwFileBuffer()
    : bytes_(static_cast<unsigned char*>(
          ::operator new[](RoundUp(kCapacity, kPage), std::align_val_t{kAlignment}))) {}

// Read into one buffer rather than mapped: the page faults and the unmapping cost more than the
// copy saves, and a file that another program shortens while it is mapped would end the run by
// SIGBUS (bench/notes.md).
void AddRwFile(ByteSource& f, SumGrid& Summe, RwFileBuffer& buffer) {
  // The header: a read that may hold all of it or none, then the search for its last byte. Until
  // a byte 3 has been seen the data area ends at least kDataBytes + 1 bytes further on, so a read
  // of that size never passes it. A header longer than one read is dropped read by read; its
  // fields are read within its first read.
  unsigned char* const bytes = buffer.data();
  size_t got = 0;
  uint64_t dropped = 0;
  const unsigned char* header_end = nullptr;
  HeaderFields fields;
  for (bool first = true;; first = false) {
    IoCheck(f.Read(bytes, kDataBytes + 1, got));
    header_end = static_cast<const unsigned char*>(std::memchr(bytes, kEndOfHeader, got));
    if (first) {
      const size_t header = header_end != nullptr ? static_cast<size_t>(header_end - bytes) : got;
      fields = ReadHeaderFields({reinterpret_cast<const char*>(bytes), header});
    }
    if (header_end != nullptr) break;
    if (got < kDataBytes + 1) IoCheck(io_code::kReadPastEnd);
    dropped += got;
  }
  const WordGrid* const grid = fields.grid;
  if (grid == nullptr) IoCheck(io_code::kBinaryGrid);
  // The file's length as its header gives it must leave room for exactly the grid's data area; a
  // trailer past that length is not read.
  const uint64_t header_bytes = dropped + static_cast<uint64_t>(header_end - bytes) + 1;
  if (fields.file_bytes && *fields.file_bytes != header_bytes + grid->Bytes()) {
    IoCheck(io_code::kBinaryGrid);
  }

  // The data area: what the header read brought of it, then the rest, up to its end.
  const size_t area = grid->Bytes();
  const unsigned char* const data = header_end + 1;
  size_t have = static_cast<size_t>(bytes + got - data);
  if (have < area) {
    size_t more = 0;
    IoCheck(f.Read(bytes + got, area - have, more));
    have += more;
  }

  // A file that ends within the data area still adds the cells before the word where it ends.
  if (grid == &kProductGrid) {
    AddCellWords(data, have / 2, Summe);
  } else {
    AddGridWords(*grid, data, have / 2, Summe);
  }
  if (have < area) IoCheck(io_code::kReadPastEnd);
}

}  // namespace rwpm
