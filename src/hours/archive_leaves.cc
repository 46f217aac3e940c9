#include "hours/archive_leaves.h"

#include "core/failure.h"
#include "streams/content.h"
#include "streams/memory_source.h"

namespace rwpm {

namespace {

// Small enough to take for a moment beside the readers, large enough that each call inflates far
// more than it costs.
constexpr size_t kDrainBytes = 64 * 1024;

}  // namespace

void ArchiveLeaves::Open(const FileSystem& files, const std::string& path) {
  in_daily_ = false;
  daily_stream_ = month_stream_ = nullptr;
  daily_.Close();
  month_.Close();
  archive_file_.reset();
  day_.reset();
  IoCheck(files.Open(path, archive_file_));
}

void ArchiveLeaves::OpenDay(const FileSystem& files, const std::string& path,
                            const DayMember& day) {
  Open(files, path);
  day_ = day;
}

FileIdentity ArchiveLeaves::Identity() const {
  FileIdentity identity;
  IoCheck(archive_file_->Identify(identity));
  return identity;
}

void ArchiveLeaves::Start() {
  in_daily_ = false;
  daily_stream_ = month_stream_ = nullptr;
  daily_.Close();
  month_.Close();
  if (day_) {
    IoCheck(archive_file_->SeekTo(day_->offset));
    day_bytes_.Start(*archive_file_, day_->size);
    archive_peek_.Start(day_bytes_);
  } else {
    IoCheck(archive_file_->Rewind());
    archive_peek_.Start(*archive_file_);
  }
  IoCheck(archive_peek_.Peek());
  month_stream_ = archive_decompressors_.Start(
      DetectContent(archive_peek_.head(), archive_peek_.head_size()), archive_peek_);
  IoCheck(month_.Start(month_stream_ != nullptr ? *month_stream_ : archive_peek_));
}

bool ArchiveLeaves::OpenDaily() {
  const unsigned char* head = member_peek_.head();
  const size_t size = member_peek_.head_size();
  switch (DetectContent(head, size)) {
    case Content::kTar:
      IoCheck(daily_.Start(member_peek_));
      return true;
    case Content::kGzip: {
      // Whether a tar is inside is told from the inflated start of the peeked bytes alone, so
      // that the member can still be read from its first byte if it is an hourly file.
      MemorySource start(head, size);
      daily_gzip_.Start(start);
      unsigned char inflated[kContentHead];
      size_t got = 0;
      if (daily_gzip_.Read(inflated, sizeof inflated, got) != 0 ||
          DetectContent(inflated, got) != Content::kTar) {
        return false;
      }
      daily_gzip_.Start(member_peek_);
      daily_stream_ = &daily_gzip_;
      IoCheck(daily_.Start(daily_gzip_));
      return true;
    }
    default:
      return false;
  }
}

bool ArchiveLeaves::Next(std::string& name, std::string& within) {
  for (;;) {
    if (in_daily_) {
      IoCheck(daily_.Next(name));
      if (!name.empty()) {
        within = daily_name_;
        file_ = &daily_;
        return true;
      }
      in_daily_ = false;
      // The tar's end lies before its stream's: the hours read from it count once it is checked.
      Drain(daily_stream_);
      daily_.Close();
    }
    IoCheck(month_.Next(name));
    if (name.empty()) return false;
    member_peek_.Start(month_);
    IoCheck(member_peek_.Peek());
    if (day_) {
      within = day_->name;
      file_ = &member_peek_;
      return true;
    }
    if (OpenDaily()) {
      in_daily_ = true;
      daily_name_ = name;
      continue;
    }
    within.clear();
    file_ = &member_peek_;
    return true;
  }
}

void ArchiveLeaves::Drain(ByteSource*& stream) {
  if (stream == nullptr) return;
  const std::unique_ptr<unsigned char[]> scratch(new unsigned char[kDrainBytes]);
  ByteSource& s = *stream;
  stream = nullptr;
  IoCheck(rwpm::ReadToEnd(s, scratch.get(), kDrainBytes));
}

void ArchiveLeaves::ReadToEnd() {
  in_daily_ = false;
  file_ = nullptr;
  Drain(daily_stream_);  // inside the month's stream, so before it
  daily_.Close();
  Drain(month_stream_);
  month_.Close();
}

}  // namespace rwpm
