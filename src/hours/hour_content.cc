#include "hours/hour_content.h"

#include <algorithm>
#include <initializer_list>

#include "core/failure.h"
#include "hours/hour_places.h"
#include "streams/content.h"
#include "streams/peeked_source.h"

namespace rwpm {

namespace {

// Adds what `add` reads of the decompressor `in` into the sums, then reads the stream to its end
// through `scratch` (`size` bytes), so that its last checks are made: the cells are in Summe before
// them, but a failed check raises here, so the run fails before a result is written. A file
// refused with one of the codes `refusals` (its grid, its length, its text) may itself be the
// damage that the stream's checks find further on, and damage is what it is then reported as.
template <typename Add>
void AddInflated(ByteSource& in, unsigned char* scratch, size_t size,
                 std::initializer_list<int32_t> refusals, Add&& add) {
  try {
    add();
  } catch (const EInOutError& e) {
    if (std::find(refusals.begin(), refusals.end(), e.ErrorCode) == refusals.end()) throw;
    IoCheck(ReadToEnd(in, scratch, size));
    throw;
  }
  IoCheck(ReadToEnd(in, scratch, size));
}

// What follows the RW file is read into the pages of the buffer that the RW file touched.
void AddCompressedRwFile(ByteSource& in, SumGrid& Summe, RwFileBuffer& buffer) {
  AddInflated(in, buffer.data(), kDataBytes, {io_code::kBinaryGrid},
              [&] { AddRwFile(in, Summe, buffer); });
}

void AddCompressedAsciiHour(ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer) {
  AddInflated(in, buffer.data(), AsciiHourBuffer::kBytes,
              {io_code::kAsciiGrid, io_code::kReadPastEnd},
              [&] { AddAsciiHour(in, Summe, buffer); });
}

}  // namespace

void AddHourContent(ByteSource& in, HourReaders& readers, SumGrid& Summe,
                    std::optional<HourStamp> stamp, HourKind kind) {
  PeekedSource peeked(in);
  IoCheck(peeked.Peek());
  const Content content = DetectContent(peeked.head(), peeked.head_size());
  if (kind == HourKind::kAsciiGrid) {
    if (ByteSource* inflated = readers.decompressors.Start(content, peeked)) {
      AddCompressedAsciiHour(*inflated, Summe, readers.ascii);
    } else {
      AddAsciiHour(peeked, Summe, readers.ascii);
    }
  } else if (content == Content::kHdf5) {
    readers.hdf5.AddFrom(peeked, stamp, Summe);
  } else if (ByteSource* inflated = readers.decompressors.Start(content, peeked)) {
    AddCompressedRwFile(*inflated, Summe, readers.buffer);
  } else {
    // Plain; an hour's name never holds an archive, so a tar's bytes are taken as they are.
    AddRwFile(peeked, Summe, readers.buffer);
  }
}

void AddHourFile(const FileSystem& files, const std::string& path, HourReaders& readers,
                 SumGrid& Summe, std::optional<HourStamp> stamp, HourKind kind) {
  std::unique_ptr<ReadFile> f;
  IoCheck(files.Open(path, f));
  AddHourContent(*f, readers, Summe, stamp, kind);
  IoCheck(f->Close());
}

}  // namespace rwpm
