/*
 * Converts text between UTF-8, UTF-16 and code pages, with UTF-16 as the step between. A
 * conversion asks the system for the size first, then fills a buffer of that size with a second
 * call. Decoding in pieces shares one store of bytes: each piece is appended, the whole characters
 * are cut off the front and converted, and the rest waits for the next piece or the end of the
 * input.
 */
#include "platform/win32_text.h"

#include <windows.h>

#include <climits>

#include "platform/os_error.h"
#include "platform/paths.h"

namespace rwpm::win32 {
namespace {

// Code pages whose conversions take no flags (Microsoft's list for WideCharToMultiByte).
bool TakesNoFlags(UINT page) {
  return page == CP_UTF8 || page == CP_UTF7 || page == 42 || page == 54936 ||
         (page >= 50220 && page <= 50229) || (page >= 57002 && page <= 57011);
}

// UTF-16 of any bytes read as UTF-8: a broken sequence becomes U+FFFD.
std::wstring LenientWide(std::string_view text) {
  std::wstring wide;
  // The system call takes its length as an int and fails for 0, so neither case may reach it.
  if (text.empty() || text.size() > INT_MAX) return wide;
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

bool Utf8ToWide(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.size() > INT_MAX) return false;
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n) == n;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  // One UTF-16 unit gives at most three UTF-8 bytes, so this limit keeps the byte count within an
  // int.
  if (wide.empty() || wide.size() > INT_MAX / 4) return out;
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

int32_t WidePath(const std::string& path, std::wstring& wide) {
  if (HoldsNul(path) || !Utf8ToWide(path, wide)) return IoCodeInvalidName();
  return 0;
}

std::string Utf8ToCodePage(std::string_view utf8, unsigned page) {
  if (page == CP_UTF8) return WideToUtf8(LenientWide(utf8));
  const std::wstring wide = LenientWide(utf8);
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  DWORD flags = TakesNoFlags(page) ? 0 : WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  // A page that refuses the flag is asked again without it. The call that fills the buffer must
  // use the same flags, or `n` would not fit its result.
  if (n <= 0 && flags != 0) {
    flags = 0;
    n = WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  }
  if (n <= 0) return std::string(utf8);  // a page the system can't convert to: the bytes as they are
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(page, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

CodePageDecoder::CodePageDecoder(unsigned page) : page_(page) {
  CPINFO info{};
  if (page_ == CP_UTF8) {
    max_char_size_ = 4;
  } else if (GetCPInfo(page_, &info)) {
    // If the query fails the size stays 1, and each byte is then decoded as it arrives.
    max_char_size_ = info.MaxCharSize;
  }
}

size_t CodePageDecoder::CompletePart() const {
  if (max_char_size_ == 1) return carry_.size();
  if (page_ == CP_UTF8) {
    // A lead byte among the last three whose sequence runs past the end.
    for (size_t back = 1; back <= 3 && back <= carry_.size(); ++back) {
      const unsigned char c = static_cast<unsigned char>(carry_[carry_.size() - back]);
      if (c < 0x80) break;
      if (c >= 0xC0) {
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // With E2 82 at the end, 82 is passed over and E2 is found at back = 2: its length 3
        // exceeds 2, so both bytes wait. Once AC follows, back is 3 and everything is complete.
        return length > back ? carry_.size() - back : carry_.size();
      }
    }
    return carry_.size();
  }
  // Scanned from the front, since a trail byte can have the value of a lead byte and the end alone
  // does not tell them apart. This relies on `carry_` starting at a character, which holds because
  // Decode removes only whole ones.
  size_t i = 0;
  while (i < carry_.size()) {
    if (IsDBCSLeadByteEx(page_, static_cast<BYTE>(carry_[i]))) {
      if (i + 1 == carry_.size()) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return carry_.size();
}

std::string CodePageDecoder::Decode(std::string_view bytes) {
  carry_.append(bytes);
  const size_t complete = CompletePart();
  const std::string whole = carry_.substr(0, complete);
  carry_.erase(0, complete);
  if (whole.empty()) return whole;
  if (page_ == CP_UTF8) return WideToUtf8(LenientWide(whole));
  const int size = static_cast<int>(whole.size());
  const int n = MultiByteToWideChar(page_, 0, whole.data(), size, nullptr, 0);
  if (n <= 0) return whole;  // a page the system can't decode: the bytes as they are
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(page_, 0, whole.data(), size, wide.data(), n);
  return WideToUtf8(wide);
}

std::string CodePageDecoder::Finish() {
  std::string rest;
  // Decode appends its argument to `carry_`, so the bytes must leave it first or they would be
  // decoded twice.
  rest.swap(carry_);
  if (rest.empty()) return rest;
  const unsigned saved = max_char_size_;
  max_char_size_ = 1;  // no more bytes can come: decode what there is
  std::string out = Decode(rest);
  max_char_size_ = saved;
  return out;
}

}  // namespace rwpm::win32
