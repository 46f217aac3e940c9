// The console's character set is the locale's codeset (LC_CTYPE). UTF-8 passes through, and so
// does the plain C/POSIX locale, whose "ANSI_X3.4-1968" terminals take UTF-8 in practice; any
// other set is reached through iconv.
#include "platform/console_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rwpm {

struct ConsoleEncoding::Converter {
  explicit Converter(iconv_t handle) : cd(handle) {}
  ~Converter() { iconv_close(cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t cd;
};

namespace {

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

ConsoleEncoding ConsoleEncoding::FromUser() {
  const char* codeset = nl_langinfo(CODESET);
  if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    return Utf8();
  }
  iconv_t cd = iconv_open(codeset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Utf8();
  return ConsoleEncoding(std::make_shared<Converter>(cd));
}

void ConsoleEncoding::Append(std::string& out, std::string_view utf8) const {
  if (!converter_) {
    out.append(utf8);
    return;
  }
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char buf[256];
  while (in_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    const size_t rc = iconv(converter_->cd, &in, &in_left, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character the set lacks, or a broken sequence: one substitute, then go on.
      const size_t skip = std::min(in_left, Utf8SequenceLength(static_cast<unsigned char>(*in)));
      out += '?';
      in += skip;
      in_left -= skip;
    }
  }
  char* dst = buf;
  size_t dst_left = sizeof buf;
  iconv(converter_->cd, nullptr, nullptr, &dst, &dst_left);  // back to the initial shift state
  out.append(buf, static_cast<size_t>(dst - buf));
}

}  // namespace rwpm
