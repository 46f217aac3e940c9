// The HDF5 library's identifiers, each closed on every path, and the attributes of an hour's
// groups read through them.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <hdf5.h>

namespace rwpm::hdf5 {

/// An identifier of the library's, closed with its own function on every path.
class Handle {
 public:
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  Handle(Handle&& o) noexcept : id_(o.id_), close_(o.close_) { o.id_ = -1; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }
  hid_t Release() { return std::exchange(id_, -1); }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

/// The group at `path`, not ok when the file has none there. Its attributes are then read by
/// name from it: a path is walked from the root group on every call by path, and an hour's checks
/// read 16 attributes of four groups.
Handle Group(hid_t file, const char* path);

/// A text attribute of `object`, fixed or variable length, ASCII or UTF-8, up to its first NUL;
/// none when it is missing, holds more than one value or is no text.
std::optional<std::string> Text(const Handle& object, const char* name);

/// A number attribute of `object`, integer or floating point and finite; none when it is
/// missing, holds more than one value or is no number.
std::optional<double> Number(const Handle& object, const char* name);

}  // namespace rwpm::hdf5
