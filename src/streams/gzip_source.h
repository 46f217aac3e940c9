// The inflated bytes of a gzip stream (ISA-L's inflater), one member after another as gzip -dc
// gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "streams/decompressing_source.h"

struct inflate_state;
struct isal_gzip_header;

namespace rwpm {

/// Start(in) starts over on the gzip stream `in`. Read fails with io_code::kDataError when the
/// stream is damaged (a header, the deflate data, a member's CRC-32 or length) or ends before its
/// last member does, or with the code of a failed read of `in`. The checks of a member are made
/// once the read reaches its end, so a reader that must trust the bytes reads on until fewer than
/// it asked for come.
class GzipSource final : public DecompressingSource {
 public:
  GzipSource();
  ~GzipSource() override;

 private:
  int32_t Reset(bool first) override;
  int32_t Step(Input& in, unsigned char* out, size_t room, size_t& made,
               bool& member_ended) override;

  std::unique_ptr<inflate_state> state_;
  std::unique_ptr<isal_gzip_header> header_;
  bool in_header_ = false;  // the current member's header is not read yet
};

}  // namespace rwpm
