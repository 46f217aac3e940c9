/*
 * Holds files as immutable byte strings shared between a map from path to entry and the readers
 * opened on them, so replacing an entry leaves an open reader on its old bytes. The two mutexes
 * cover only the list of looks and the open counts. The map itself has no lock, so entries must be
 * in place before several threads look and open. Separately, libarchive packs members into a
 * memory buffer whose size is fixed beforehand, and a failing status there becomes an exception.
 */
#include "support/memory_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/failure.h"

namespace rwpm::test {

namespace {

// An open file of MemoryFiles: the bytes it was opened on, whatever is put at its path later.
class MemoryFile final : public ReadFile {
 public:
  MemoryFile(std::shared_ptr<const std::string> bytes, const FileIdentity& identity)
      : bytes_(std::move(bytes)), identity_(identity) {}
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    // at_ never passes the size, so the subtraction cannot wrap; at the end got is 0 and the read
    // still succeeds.
    got = std::min(capacity, bytes_->size() - at_);
    std::memcpy(buffer, bytes_->data() + at_, got);
    at_ += got;
    return 0;
  }
  int32_t Rewind() override {
    at_ = 0;
    return 0;
  }
  int32_t SeekTo(uint64_t offset) override {
    // An offset beyond the end stops at the end, which Read relies on. The minimum is taken in 64
    // bits, before narrowing to size_t.
    at_ = static_cast<size_t>(std::min<uint64_t>(offset, bytes_->size()));
    return 0;
  }
  int32_t Identify(FileIdentity& identity) const override {
    identity = identity_;
    return 0;
  }
  int32_t Close() override { return 0; }

 private:
  std::shared_ptr<const std::string> bytes_;
  FileIdentity identity_;
  size_t at_ = 0;
};

void Check(int status, archive* a) {
  // Warnings are negative too, so they throw like errors.
  if (status < ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
}

void AddFilter(archive* a, const std::string& filter) {
  if (filter == "gzip") {
    Check(archive_write_add_filter_gzip(a), a);
    // No time of writing in the header: the same bytes packed twice are the same packing.
    Check(archive_write_set_filter_option(a, "gzip", "timestamp", nullptr), a);
  } else if (filter == "bzip2") {
    Check(archive_write_add_filter_bzip2(a), a);
  } else if (!filter.empty()) {
    throw std::invalid_argument("no filter " + filter);
  }
}

// What libarchive writes of `members` in `format` (ARCHIVE_FORMAT_...) through `filter`.
std::string Written(int format, const std::vector<PackedMember>& members,
                    const std::string& filter) {
  // The memory writer cannot grow its buffer. In a tar a member needs a 512-byte header and at
  // most 511 bytes of padding, which the 1024 cover; 8000 bytes reserve 8000 + 1000 + 1024 =
  // 10024.
  size_t size = 1024 * 1024;
  for (const PackedMember& m : members) size += m.bytes.size() + m.bytes.size() / 8 + 1024;
  std::string out(size, '\0');
  size_t used = 0;
  archive* a = archive_write_new();
  try {
    Check(archive_write_set_format(a, format), a);
    AddFilter(a, filter);
    // Written whole, not padded to a block of 10240 bytes as tar's default.
    Check(archive_write_set_bytes_in_last_block(a, 1), a);
    Check(archive_write_open_memory(a, out.data(), out.size(), &used), a);
    for (const PackedMember& m : members) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, m.name.c_str());
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
      // The status is checked only after the entry is freed, since Check may throw.
      const int status = archive_write_header(a, entry);
      archive_entry_free(entry);
      Check(status, a);
      if (archive_write_data(a, m.bytes.data(), m.bytes.size()) !=
          static_cast<la_ssize_t>(m.bytes.size())) {
        Check(ARCHIVE_FATAL, a);
      }
    }
    // Closing flushes the filter and writes the archive's end, so `used` is final only after it,
    // and its failure must be seen before the free.
    Check(archive_write_close(a), a);
  } catch (...) {
    archive_write_free(a);
    throw;
  }
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace

void MemoryFiles::Put(const std::string& path, std::string bytes) {
  // A reused entry keeps its open count and any failure set by FailOpen.
  Entry& e = entries_[path];
  e.kind = PathKind::kRegular;
  // The size is taken before the bytes are moved away below; the new number sets this file apart
  // from its predecessor.
  e.identity = FileIdentity{1, ++files_made_, bytes.size(), 0};
  e.bytes = std::make_shared<const std::string>(std::move(bytes));
}

void MemoryFiles::PutOther(const std::string& path) {
  Entry& e = entries_[path];
  e.kind = PathKind::kOther;
  e.bytes.reset();
}

void MemoryFiles::FailOpen(const std::string& path, int32_t code) {
  // For an unknown path this makes an entry of kind kNone: Look still finds nothing there, yet
  // Open gives `code` instead of kFileNotFound.
  entries_[path].open_failure = code;
}

const std::string& MemoryFiles::Bytes(const std::string& path) const {
  // An unknown path throws std::out_of_range.
  const Entry& e = entries_.at(path);
  if (!e.bytes) throw std::invalid_argument("no regular file " + path);
  return *e.bytes;
}

std::vector<std::string> MemoryFiles::TakeLooks() {
  std::vector<std::string> looks;
  const std::lock_guard<std::mutex> lock(looks_mutex_);
  looks.swap(looks_);
  return looks;
}

PathKind MemoryFiles::Look(const std::string& path) const {
  if (keep_looks_) {
    const std::lock_guard<std::mutex> lock(looks_mutex_);
    looks_.push_back(path);
  }
  const auto it = entries_.find(path);
  return it == entries_.end() ? PathKind::kNone : it->second.kind;
}

size_t MemoryFiles::Opens(const std::string& path) const {
  const std::lock_guard<std::mutex> lock(opens_mutex_);
  const auto it = entries_.find(path);
  return it == entries_.end() ? 0 : it->second.opens;
}

int32_t MemoryFiles::Open(const std::string& path, std::unique_ptr<ReadFile>& file) const {
  const auto it = entries_.find(path);
  if (it == entries_.end()) return io_code::kFileNotFound;
  const Entry& e = it->second;
  {
    const std::lock_guard<std::mutex> lock(opens_mutex_);
    // Counted before the checks below, so failed opens count too, except those of a path without
    // an entry.
    ++e.opens;
  }
  if (e.open_failure != 0) return e.open_failure;
  if (e.kind != PathKind::kRegular) return io_code::kAccessDenied;
  file = std::make_unique<MemoryFile>(e.bytes, e.identity);
  return 0;
}

std::string TarBytes(const std::vector<PackedMember>& members, const std::string& filter) {
  return Written(ARCHIVE_FORMAT_TAR_USTAR, members, filter);
}

std::string Packed(const std::string& bytes, const std::string& filter) {
  // The raw format writes only the data of its single entry, so the member's name is not stored.
  return Written(ARCHIVE_FORMAT_RAW, {{"hour", bytes}}, filter);
}

}  // namespace rwpm::test
