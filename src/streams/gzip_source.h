// The inflated bytes of a gzip stream (ISA-L's inflater), one member after another as gzip -dc
// gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/byte_source.h"

struct inflate_state;
struct isal_gzip_header;

namespace rwpm {

class GzipSource final : public ByteSource {
 public:
  GzipSource();
  ~GzipSource() override;
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  /// Starts over on the gzip stream `in`, from its first byte.
  void Start(ByteSource& in);

  /// Fails with io_code::kDataError when the stream is damaged (a header, the deflate data, a
  /// member's CRC-32 or length) or ends before its last member does, or with the code of a failed
  /// read of `in`. The checks of a member are made once the read reaches its end, so a reader that
  /// must trust the bytes reads on until fewer than it asked for come. What follows the last member
  /// unless it is another member is never read.
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override;

 private:
  void StartMember();
  int32_t Refill();
  // After a member: whether another one follows, reading as far as its magic needs.
  int32_t MemberFollows(bool& follows);

  ByteSource* in_ = nullptr;
  std::unique_ptr<inflate_state> state_;
  std::unique_ptr<isal_gzip_header> header_;
  std::unique_ptr<unsigned char[]> input_;  // 256 KiB, not zeroed: pages taken as used
  bool input_ended_ = false;
  bool in_header_ = false;  // the current member's header is not read yet
  bool done_ = false;
};

}  // namespace rwpm
