#include "hours/hour_content.h"

#include "failure.h"
#include "hours/content.h"
#include "hours/file_source.h"
#include "hours/peeked_source.h"
#include "platform/input_file.h"

namespace rwpm {

namespace {

// Reads `in` to its end into the RW file's buffer, over pages the RW file already touched, so
// that a decompressor makes the checks it makes only there (a CRC, a length, a stream's end)
// before the hour counts. Returns 0 or the code of the failed read.
int32_t ReadToEnd(ByteSource& in, RwFileBuffer& buffer) {
  size_t got = 0;
  do {
    if (const int32_t code = in.Read(buffer.data(), kDataBytes, got)) return code;
  } while (got == kDataBytes);
  return 0;
}

// The RW file that the decompressor `in` gives. Its cells are in Summe before the stream's last
// checks are made, but a failed check raises here, so the run fails before a result is written.
void AddCompressedRwFile(ByteSource& in, SumGrid& Summe, RwFileBuffer& buffer) {
  AddRwFile(in, Summe, buffer);
  IoCheck(ReadToEnd(in, buffer));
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
      readers.hdf5.ReadFrom(peeked, end);
      readers.hdf5.Add(Summe);
      break;
    case Content::kTar:  // an hour's name never holds an archive: its bytes are taken as they are
    case Content::kRw:
      AddRwFile(peeked, Summe, readers.buffer);
      break;
  }
}

void AddHourFile(const std::string& path, HourReaders& readers, SumGrid& Summe,
                 std::string_view end) {
  InputFile f;
  IoCheck(f.Open(path));
  f.HintSequential();
  FileSource source(f);
  AddHourContent(source, readers, Summe, end);
  IoCheck(f.Close());
}

}  // namespace rwpm
