// PeekedSource: the peeked head and then the whole stream from its first byte, in reads of any
// size, for streams shorter and longer than the head; the input not read again once the peek met
// its end; the codes of failed reads.
#include "streams/peeked_source.h"

#include <gtest/gtest.h>

#include <string>

#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/byte_streams.h"

namespace rwpm {
namespace {

constexpr size_t kHead = PeekedSource::kHead;

TEST(PeekedSourceTest, GivesTheHeadThenTheWholeStream) {
  PeekedSource peeked;  // one for every case, started again on each
  for (size_t size : {size_t{0}, size_t{1}, kHead - 1, kHead, kHead + 1, 3 * kHead + 5}) {
    const std::string bytes = test::Noise(size, static_cast<uint32_t>(size));
    for (size_t chunk : {size_t{1}, size_t{100}, kHead, 4 * kHead}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, reads of " << chunk);
      MemorySource in(test::Bytes(bytes), bytes.size());
      peeked.Start(in);
      ASSERT_EQ(peeked.Peek(), 0);
      ASSERT_EQ(peeked.head_size(), std::min(size, kHead));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(peeked.head()), peeked.head_size()),
                bytes.substr(0, kHead));
      const test::ReadOut out = test::ReadAll(peeked, chunk);
      EXPECT_EQ(out.code, 0);
      EXPECT_TRUE(out.bytes == bytes);
    }
  }
}

// Counts the reads of the stream it passes on.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& in) : in_(in) {}
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    ++reads;
    return in_.Read(buffer, capacity, got);
  }
  int reads = 0;

 private:
  ByteSource& in_;
};

// A peek that met the end leaves the input alone: a member or a pipe is not asked again for what
// it already said was all. A peek of a whole head reads on.
TEST(PeekedSourceTest, ReadsNoMoreAfterAShortPeek) {
  for (size_t size : {size_t{0}, kHead - 1, kHead}) {
    SCOPED_TRACE(size);
    const std::string bytes = test::Noise(size);
    MemorySource memory(test::Bytes(bytes), bytes.size());
    CountingSource in(memory);
    PeekedSource peeked(in);
    ASSERT_EQ(peeked.Peek(), 0);
    unsigned char buffer[2 * kHead];
    size_t got = 0;
    EXPECT_EQ(peeked.Read(buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, size);
    EXPECT_EQ(in.reads, size < kHead ? 1 : 2);
  }
}

// A failed read gives its code, with the bytes before it: the peek's, and one after the peek.
TEST(PeekedSourceTest, PassesOnTheInputsCode) {
  const std::string bytes = test::Noise(3 * kHead);
  test::FailingSource fails_at_once(bytes, 10, io_code::kAccessDenied);
  PeekedSource first(fails_at_once);
  EXPECT_EQ(first.Peek(), io_code::kAccessDenied);
  EXPECT_EQ(first.head_size(), 10u);

  test::FailingSource in(bytes, 2 * kHead, io_code::kAccessDenied);
  PeekedSource peeked(in);
  ASSERT_EQ(peeked.Peek(), 0);
  const test::ReadOut out = test::ReadAll(peeked, kHead / 2);
  EXPECT_EQ(out.code, io_code::kAccessDenied);
  EXPECT_TRUE(out.bytes == bytes.substr(0, 2 * kHead));
}

}  // namespace
}  // namespace rwpm
