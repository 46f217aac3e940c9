#include "hdf5/handles.h"

#include <cmath>
#include <cstring>

namespace rwpm::hdf5 {

namespace {

constexpr size_t kMaxText = 4096;

// The attribute `name` of `object`, when it is there and holds one value.
std::optional<Handle> OneValue(const Handle& object, const char* name) {
  if (!object.ok()) return std::nullopt;
  // Not asked first whether it is there: a missing one fails to open.
  Handle attribute(H5Aopen(object.get(), name, H5P_DEFAULT), H5Aclose);
  if (!attribute.ok()) return std::nullopt;
  Handle space(H5Aget_space(attribute.get()), H5Sclose);
  if (!space.ok() || H5Sget_simple_extent_npoints(space.get()) != 1) return std::nullopt;
  return attribute;
}

}  // namespace

Handle Group(hid_t file, const char* path) {
  return Handle(H5Oopen(file, path, H5P_DEFAULT), H5Oclose);
}

// The texts that are compared are ASCII in either set; the library converts no fixed-length text
// of one set into the other, so the memory's set is the stored one.
std::optional<std::string> Text(const Handle& object, const char* name) {
  const auto attribute = OneValue(object, name);
  if (!attribute) return std::nullopt;
  Handle type(H5Aget_type(attribute->get()), H5Tclose);
  if (!type.ok() || H5Tget_class(type.get()) != H5T_STRING) return std::nullopt;
  Handle memory(H5Tcopy(H5T_C_S1), H5Tclose);
  const H5T_cset_t set = H5Tget_cset(type.get());
  if (!memory.ok() || set < 0 || H5Tset_cset(memory.get(), set) < 0) return std::nullopt;
  if (H5Tis_variable_str(type.get()) > 0) {
    char* text = nullptr;
    if (H5Tset_size(memory.get(), H5T_VARIABLE) < 0 ||
        H5Aread(attribute->get(), memory.get(), &text) < 0 || text == nullptr) {
      return std::nullopt;
    }
    std::string value(text, strnlen(text, kMaxText));
    H5free_memory(text);
    return value;
  }
  // One more byte than stored: a NUL-terminated memory type of the stored size would cut the last
  // character of a text stored without its NUL.
  const size_t size = H5Tget_size(type.get()) + 1;
  if (size == 1 || size > kMaxText || H5Tset_size(memory.get(), size) < 0) return std::nullopt;
  std::string value(size, '\0');
  if (H5Aread(attribute->get(), memory.get(), value.data()) < 0) return std::nullopt;
  value.resize(strnlen(value.data(), size));
  return value;
}

std::optional<double> Number(const Handle& object, const char* name) {
  const auto attribute = OneValue(object, name);
  if (!attribute) return std::nullopt;
  Handle type(H5Aget_type(attribute->get()), H5Tclose);
  if (!type.ok()) return std::nullopt;
  const H5T_class_t kind = H5Tget_class(type.get());
  if (kind != H5T_FLOAT && kind != H5T_INTEGER) return std::nullopt;
  double value = 0;
  if (H5Aread(attribute->get(), H5T_NATIVE_DOUBLE, &value) < 0 || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace rwpm::hdf5
