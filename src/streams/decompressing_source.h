// The decompressed bytes of a compressed stream that may hold several members one after another
// (gzip's members, bzip2's streams), as the format's own tool gives them with -dc. This is the
// loop that every codec shares: the input read in large parts, the codec's step run on it, the
// next member started when its signature follows the last one's end, a stream cut within a
// member failed. A codec gives only its step, its reset and its signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/byte_source.h"

namespace rwpm {

class DecompressingSource : public ByteSource {
 public:
  DecompressingSource(const DecompressingSource&) = delete;
  DecompressingSource& operator=(const DecompressingSource&) = delete;

  /// The compressed stream's bytes are read in parts of this size: large enough that a refill
  /// costs little beside the decompression of what it brings.
  static constexpr size_t kInputBytes = 256 * 1024;

  /// Starts over on the compressed stream `in`, from its first byte.
  void Start(ByteSource& in);

  /// Fails with io_code::kDataError when the codec finds the data damaged or the stream ends
  /// within a member, with the code the codec gives for other failures (io_code::kOutOfMemory),
  /// or with the code of a failed read of `in`. What follows the last member, unless it begins
  /// with the signature of another, is never read.
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) final;

 protected:
  /// What has been read of the compressed stream and not yet decompressed.
  struct Input {
    unsigned char* next;
    size_t size;
    bool ended;  // nothing follows in the stream
  };

  /// `signature`: the bytes every member begins with.
  explicit DecompressingSource(std::string_view signature);
  ~DecompressingSource() override;

  /// Readies the codec for a member that begins at the input's next byte; `first`: the stream's
  /// first member. Returns 0 or the failure's code.
  virtual int32_t Reset(bool first) = 0;
  /// Decompresses from `in` into `out` (at most `room` bytes, below 2^32), advancing `in` past
  /// what it took, and says how many bytes it `made` and whether the member ended. Returns 0 or
  /// the failure's code.
  virtual int32_t Step(Input& in, unsigned char* out, size_t room, size_t& made,
                       bool& member_ended) = 0;
  /// Lets go of what the codec holds for a member, once the stream ended or another starts.
  virtual void Finish() {}

 private:
  int32_t Refill();
  // After a member: whether another one follows, reading as far as its signature needs.
  int32_t MemberFollows(bool& follows);

  std::string_view signature_;
  ByteSource* in_ = nullptr;
  std::unique_ptr<unsigned char[]> buffer_;  // kInputBytes, not zeroed: pages taken as used
  Input input_{nullptr, 0, false};
  bool started_ = false;  // the first member's Reset is done
  bool done_ = false;     // the last member ended
};

}  // namespace rwpm
