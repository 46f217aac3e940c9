// The decompressed bytes of a bzip2 stream (libbz2), one stream after another as bzip2 -dc gives
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/byte_source.h"

namespace rwpm {

class Bzip2Source final : public ByteSource {
 public:
  Bzip2Source();
  ~Bzip2Source() override;
  Bzip2Source(const Bzip2Source&) = delete;
  Bzip2Source& operator=(const Bzip2Source&) = delete;

  /// Starts over on the bzip2 stream `in`, from its first byte.
  void Start(ByteSource& in);

  /// Fails with io_code::kDataError when the stream is damaged (the data, a block's or a stream's
  /// CRC) or ends before its last stream does, kOutOfMemory when the decompressor gets no memory,
  /// or with the code of a failed read of `in`. A block is checked once its last byte has been
  /// given, a stream at its end, so a reader that must trust the bytes reads on until fewer than it
  /// asked for come. What follows the last stream unless it is another stream is never read.
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override;

 private:
  struct State;
  int32_t Refill();
  int32_t Begin();
  void End();

  ByteSource* in_ = nullptr;
  std::unique_ptr<State> state_;
  std::unique_ptr<unsigned char[]> input_;  // 256 KiB, not zeroed: pages taken as used
  bool input_ended_ = false;
  bool done_ = false;
};

}  // namespace rwpm
