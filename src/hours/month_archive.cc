#include "hours/month_archive.h"

#include "core/failure.h"

namespace rwpm {

bool MonthArchive::Advance() {
  if (!open_) {
    if (!file_open_) {
      if (day_) {
        leaves_.OpenDay(files_, path_, *day_);
      } else {
        leaves_.Open(files_, path_);
      }
      file_open_ = true;
    }
    // Checked at every start: another reader of the run may have opened another file by this
    // name, or this one may have been written since the last reading.
    seen_.Confirm(path_, leaves_.Identity());
    leaves_.Start();
    open_ = true;
    next_ = 0;
    noting_ = ordinals_.Fixed();
  }
  at_unread_ = false;
  if (!leaves_.Next(name_, within_)) {
    complete_ |= noting_;
    return false;
  }
  ordinals_.Note(name_, next_);
  ++next_;
  at_unread_ = true;
  return true;
}

void MonthArchive::MoveTo(uint64_t ordinal) {
  if (at_unread_ && next_ == ordinal + 1) return;
  // Behind: from the start again. Ahead: on from here.
  if (next_ > ordinal) open_ = false;
  while (Advance() && next_ <= ordinal) {
  }
  // Only an archive rewritten since it was first read can lack the file now.
  if (!at_unread_ || next_ != ordinal + 1) IoCheck(io_code::kFileCorrupt);
}

std::string MonthArchive::Line() const {
  return ArchiveLine(path_, within_, name_);
}

std::optional<std::string> MonthArchive::FindFromStart(const std::vector<std::string>& names) {
  open_ = false;
  while (Advance()) {
    for (const std::string& name : names) {
      if (name == name_) return Line();
    }
  }
  return std::nullopt;
}

std::optional<std::string> MonthArchive::Find(const std::vector<std::string>& names) {
  if (!ordinals_.Holds(names)) return FindFromStart(names);
  // A name already passed: the first of them in the archive's order.
  std::optional<uint64_t> seen;
  for (const std::string& name : names) {
    const std::optional<uint64_t> first = ordinals_.First(name);
    if (first && (!seen || *first < *seen)) seen = first;
  }
  if (seen) {
    MoveTo(*seen);
    return Line();
  }
  const unsigned kind = ordinals_.KindOf(names.front());
  if ((complete_ & kind) != 0) return std::nullopt;
  // Names of a kind first asked for now were not noted in the files already passed: from the
  // start again, noting them.
  if ((noting_ & kind) == 0) open_ = false;
  // Not yet passed: on through the archive, as far as the end if need be.
  while (Advance()) {
    for (const std::string& name : names) {
      if (name == name_) return Line();
    }
  }
  return std::nullopt;
}

void MonthArchive::ReadToEnd() {
  if (!open_) return;
  open_ = false;
  at_unread_ = false;
  leaves_.ReadToEnd();
}

void MonthArchive::AddFound(HourReaders& readers, SumGrid& Summe,
                            std::optional<HourStamp> stamp, HourKind kind) {
  at_unread_ = false;
  AddHourContent(leaves_.File(), readers, Summe, stamp, kind);
}

}  // namespace rwpm
