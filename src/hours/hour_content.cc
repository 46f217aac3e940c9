#include "hours/hour_content.h"

#include "core/failure.h"
#include "hours/hour_places.h"
#include "streams/content.h"
#include "streams/peeked_source.h"

namespace rwpm {

namespace {

// The RW file that the decompressor `in` gives. Its cells are in Summe before the stream's last
// checks are made, but a failed check raises here, so the run fails before a result is written.
// What follows the RW file is read into the pages of the buffer that the RW file touched. A
// header refused for its grid or length may itself be the damage that the stream's checks find
// further on, and damage is what it is then reported as.
void AddCompressedRwFile(ByteSource& in, SumGrid& Summe, RwFileBuffer& buffer) {
  try {
    AddRwFile(in, Summe, buffer);
  } catch (const EInOutError& e) {
    if (e.ErrorCode != io_code::kBinaryGrid) throw;
    IoCheck(ReadToEnd(in, buffer.data(), kDataBytes));
    throw;
  }
  IoCheck(ReadToEnd(in, buffer.data(), kDataBytes));
}

// The text of an ASCII grid that the decompressor `in` gives, read to the stream's end as
// AddCompressedRwFile reads it: a grid refused or cut short may be damage that the stream's checks
// find further on.
void AddCompressedAsciiHour(ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer) {
  try {
    AddAsciiHour(in, Summe, buffer);
  } catch (const EInOutError& e) {
    if (e.ErrorCode != io_code::kAsciiGrid && e.ErrorCode != io_code::kReadPastEnd) throw;
    IoCheck(ReadToEnd(in, buffer.data(), AsciiHourBuffer::kBytes));
    throw;
  }
  IoCheck(ReadToEnd(in, buffer.data(), AsciiHourBuffer::kBytes));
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
