// An open file, as a stream.
#pragma once

#include "core/byte_source.h"
#include "platform/input_file.h"

namespace rwpm {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(InputFile& f) : f_(f) {}
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    return f_.Read(buffer, capacity, got);
  }

 private:
  InputFile& f_;
};

}  // namespace rwpm
