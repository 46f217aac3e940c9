#include "hours/hour_content.h"

#include "core/failure.h"
#include "streams/content.h"
#include "streams/peeked_source.h"

namespace rwpm {

namespace {

// The RW file that the decompressor `in` gives. Its cells are in Summe before the stream's last
// checks are made, but a failed check raises here, so the run fails before a result is written.
// What follows the RW file is read into the pages of the buffer that the RW file touched.
void AddCompressedRwFile(ByteSource& in, SumGrid& Summe, RwFileBuffer& buffer) {
  AddRwFile(in, Summe, buffer);
  IoCheck(ReadToEnd(in, buffer.data(), kDataBytes));
}

}  // namespace

void AddHourContent(ByteSource& in, HourReaders& readers, SumGrid& Summe, std::string_view end) {
  PeekedSource peeked(in);
  IoCheck(peeked.Peek());
  switch (DetectContent(peeked.head(), peeked.head_size())) {
    case Content::kGzip:
      readers.gzip.Start(peeked);
      AddCompressedRwFile(readers.gzip, Summe, readers.buffer);
      break;
    case Content::kBzip2:
      readers.bzip2.Start(peeked);
      AddCompressedRwFile(readers.bzip2, Summe, readers.buffer);
      break;
    case Content::kHdf5:
      readers.hdf5.AddFrom(peeked, end, Summe);
      break;
    case Content::kTar:  // an hour's name never holds an archive: its bytes are taken as they are
    case Content::kRw:
      AddRwFile(peeked, Summe, readers.buffer);
      break;
  }
}

void AddHourFile(const std::string& path, HourReaders& readers, SumGrid& Summe,
                 std::string_view end, const FileSystem& files) {
  std::unique_ptr<ReadFile> f;
  IoCheck(files.Open(path, f));
  AddHourContent(*f, readers, Summe, end);
  IoCheck(f->Close());
}

}  // namespace rwpm
