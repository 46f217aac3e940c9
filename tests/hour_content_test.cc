// What an hour's file holds decides how it is read, never its name: each kind of content goes to
// its reader, from memory and through a file system's open.
#include "hours/hour_content.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/memory_files.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"

namespace rwpm {
namespace {

TEST(HourContent, EachKindGoesToItsReader) {
  const std::string rw = test::MakeRwFile("RW\3", {5, 7});
  const struct {
    const char* what;
    std::string bytes;
    int32_t code;
  } cases[] = {
      {"plain", rw, 0},
      {"gzip", test::Packed(rw, "gzip"), 0},
      {"bzip2", test::Packed(rw, "bzip2"), 0},
      // An hour's name never holds an archive: a tar's bytes are an RW header up to the member's
      // byte 3.
      {"tar, taken as it is", test::TarBytes({{"hour", rw}}), 0},
      {"HDF5", "\x89HDF\r\n\x1a\n" + rw, io_code::kHdf5Damaged},
      {"gzip cut short", test::Packed(rw, "gzip").substr(0, 200), io_code::kDataError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto readers = std::make_unique<HourReaders>();
    auto Summe = std::make_unique<SumGrid>();
    MemorySource in(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    try {
      AddHourContent(in, *readers, *Summe);
      EXPECT_EQ(c.code, 0);
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, c.code);
    }
    if (c.code == 0) {
      EXPECT_EQ(test::TotalAt(*Summe, 1, 1), 5u);
      EXPECT_EQ(test::TotalAt(*Summe, 2, 1), 7u);
    }
  }
}

TEST(HourContent, AFileIsOpenedThroughItsFileSystem) {
  test::MemoryFiles files;
  files.Put("/h.gz", test::Packed(test::MakeRwFile("RW\3", {9}), "bzip2"));
  files.PutOther("/dir");
  auto readers = std::make_unique<HourReaders>();
  auto Summe = std::make_unique<SumGrid>();
  AddHourFile(files, "/h.gz", *readers, *Summe);
  EXPECT_EQ(test::TotalAt(*Summe, 1, 1), 9u);
  for (const auto& [path, code] : {std::pair<const char*, int32_t>{"/none", io_code::kFileNotFound},
                                   {"/dir", io_code::kAccessDenied}}) {
    try {
      AddHourFile(files, path, *readers, *Summe);
      ADD_FAILURE() << path;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, code) << path;
    }
  }
}

}  // namespace
}  // namespace rwpm
