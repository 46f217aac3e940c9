// The decompressed bytes of a bzip2 stream (libbz2), one stream after another as bzip2 -dc gives
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "streams/decompressing_source.h"

namespace rwpm {

/// Start(in) starts over on the bzip2 stream `in`. Read fails with io_code::kDataError when the
/// stream is damaged (the data, a block's or a stream's CRC) or ends before its last stream does,
/// io_code::kOutOfMemory when the decompressor gets no memory, or with the code of a failed read
/// of `in`. A block is checked once its last byte has been given, a stream at its end, so a reader
/// that must trust the bytes reads on until fewer than it asked for come.
class Bzip2Source final : public DecompressingSource {
 public:
  Bzip2Source();
  ~Bzip2Source() override;

 private:
  struct State;
  int32_t Reset(bool first) override;
  int32_t Step(Input& in, unsigned char* out, size_t room, size_t& made,
               bool& member_ended) override;
  void Finish() override;

  std::unique_ptr<State> state_;
};

}  // namespace rwpm
