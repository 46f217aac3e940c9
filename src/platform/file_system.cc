// The machine's file system, over input_file.h's calls on either system.
#include "platform/file_system.h"

namespace rwpm {

namespace {

// Passes each call straight on to the InputFile it owns. Disk::Open hands a DiskFile out only
// after Open has returned 0, so the other methods can count on an open file.
class DiskFile final : public ReadFile {
 public:
  int32_t Open(const std::string& path) {
    if (const int32_t code = f_.Open(path)) return code;
    // Given only once the file is open, since on Linux the hint needs its descriptor.
    f_.HintSequential();
    return 0;
  }
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    return f_.Read(buffer, capacity, got);
  }
  int32_t Rewind() override { return f_.Rewind(); }
  int32_t SeekTo(uint64_t offset) override { return f_.SeekTo(offset); }
  int32_t Identify(FileIdentity& identity) const override { return f_.Identify(identity); }
  int32_t Close() override { return f_.Close(); }

 private:
  InputFile f_;
};

class Disk final : public FileSystem {
 public:
  PathKind Look(const std::string& path) const override { return KindOfPath(path); }
  int32_t Open(const std::string& path, std::unique_ptr<ReadFile>& file) const override {
    auto opened = std::make_unique<DiskFile>();
    // On failure the half-made DiskFile is destroyed here and the caller's `file` keeps what it
    // held.
    if (const int32_t code = opened->Open(path)) return code;
    file = std::move(opened);
    return 0;
  }
};

}  // namespace

const FileSystem& DiskFiles() {
  // Holds nothing: one for the whole program, for every thread.
  static const Disk disk;
  return disk;
}

}  // namespace rwpm
