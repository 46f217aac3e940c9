#include "streams/tar_reader.h"

#include <cerrno>

#include "core/failure.h"

#include <archive.h>
#include <archive_entry.h>

namespace rwpm {

namespace {

// What libarchive is handed per call: an inflater fills it in one go. Every thread walking
// archives holds one: larger blocks read no faster (bench/notes.md).
constexpr size_t kBlockBytes = 64 * 1024;

}  // namespace

bool UsableMemberName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (size_t begin = 0; begin <= name.size();) {
    size_t end = name.find('/', begin);
    if (end == std::string::npos) end = name.size();
    if (name.compare(begin, end - begin, "..") == 0) return false;
    begin = end + 1;
  }
  return true;
}

TarReader::TarReader() : block_(new unsigned char[kBlockBytes]) {}
TarReader::~TarReader() { Close(); }

// libarchive tells a lack of memory (a long name's buffer, say) only by its errno: that is no
// damage to the archive.
int32_t TarReader::Failure() const {
  if (in_code_ != 0) return in_code_;
  if (archive_ != nullptr && archive_errno(archive_) == ENOMEM) return io_code::kOutOfMemory;
  return io_code::kFileCorrupt;
}

struct TarCallbacks {
  static la_ssize_t Read(struct archive* a, void* self, const void** buffer) {
    const long long n = static_cast<TarReader*>(self)->FillBlock(buffer);
    if (n < 0) archive_set_error(a, -1, "read failed");
    return static_cast<la_ssize_t>(n);
  }
};

long long TarReader::FillBlock(const void** buffer) {
  size_t got = 0;
  in_code_ = in_->Read(block_.get(), kBlockBytes, got);
  if (in_code_ != 0) return -1;
  *buffer = block_.get();
  return static_cast<long long>(got);
}

int32_t TarReader::Start(ByteSource& in) {
  Close();
  in_ = &in;
  in_code_ = 0;
  archive_ = archive_read_new();
  if (archive_ == nullptr) return io_code::kOutOfMemory;
  // Only the tar framing: what is compressed is told by its content and inflated by the callers.
  archive_read_support_format_tar(archive_);
  if (archive_read_open(archive_, this, nullptr, TarCallbacks::Read, nullptr) != ARCHIVE_OK) {
    return Failure();
  }
  return 0;
}

void TarReader::Close() {
  if (archive_ != nullptr) archive_read_free(archive_);
  archive_ = nullptr;
}

int32_t TarReader::Next(std::string& name) {
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF) {
      name.clear();
      return 0;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Failure();
    const char* pathname = archive_entry_pathname(entry);
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
        pathname == nullptr) {
      continue;
    }
    name = pathname;
    if (UsableMemberName(name)) return 0;
  }
}

int32_t TarReader::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  while (got < capacity) {
    const la_ssize_t n = archive_read_data(archive_, buffer + got, capacity - got);
    if (n < 0) return Failure();
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace rwpm
