// RunProgram on Windows: the program started with CreateProcess, its standard input and output
// two pipes, so that it sees a redirected console as a script's run does (no console code page:
// the ANSI code page both ways). The region is the user's; ProgramOptions::locale has no say here.
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "support/program.h"
#include "support/win32_files.h"

namespace rwpm::test {
namespace {

// The program beside the directory of the tests: <build>/rw_period_mean.exe for <build>/tests/.
std::wstring ProgramPath() {
  wchar_t self[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring dir(self, n);
  dir.erase(dir.find_last_of(L"\\/"));
  dir.erase(dir.find_last_of(L"\\/") + 1);
  return dir + L"rw_period_mean.exe";
}

// The test's environment with the extra "NAME=value" entries put in, as an environment block.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* p = env; *p != L'\0'; p += wcslen(p) + 1) {
    const std::wstring entry = p;
    bool replaced = false;
    for (const std::string& e : extra) {
      const std::wstring name = Wide(e.substr(0, e.find('=') + 1));
      if (_wcsnicmp(entry.c_str(), name.c_str(), name.size()) == 0) replaced = true;
    }
    if (!replaced) block += entry + L'\0';
  }
  FreeEnvironmentStringsW(env);
  for (const std::string& e : extra) block += Wide(e) + L'\0';
  return block + L'\0';
}

class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }
  void Close() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_;
};

// `argument` as the C runtime's parsing of a command line gives it back: in quotes, a quote
// escaped, and the backslashes before a quote (an escaped one or the closing one) doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

}  // namespace

ProgramResult RunProgram(const std::string& input, const ProgramOptions& options) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle in_read, in_write, out_read, out_write;
  if (!CreatePipe(in_read.out(), in_write.out(), &inheritable, 0) ||
      !CreatePipe(out_read.out(), out_write.out(), &inheritable, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  // Only the child's ends are inherited, or the child would hold the test's ends open too.
  SetHandleInformation(in_write.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  Handle null_error(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_read.get();
  si.hStdOutput = out_write.get();
  si.hStdError = null_error.get();
  PROCESS_INFORMATION pi{};
  const std::wstring program = ProgramPath();
  std::wstring command_line = L"\"" + program + L"\"";
  for (const std::string& argument : options.args) {
    command_line += L" " + QuotedArgument(Wide(argument));
  }
  std::wstring environment = EnvironmentBlock(options.extra_env);
  const std::wstring directory = Wide(options.working_directory);
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                      directory.empty() ? nullptr : directory.c_str(), &si, &pi)) {
    throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
  }
  Handle process(pi.hProcess), thread(pi.hThread);
  in_read.Close();
  out_write.Close();
  null_error.Close();

  // The input is fed on a thread of its own while the output is drained here, so neither pipe
  // can fill up and stall the other.
  std::thread feeder([&] {
    size_t done = 0;
    while (done < input.size()) {
      DWORD n = 0;
      if (!::WriteFile(in_write.get(), input.data() + done,
                       static_cast<DWORD>(input.size() - done), &n, nullptr)) {
        break;
      }
      done += n;
    }
    in_write.Close();
  });
  ProgramResult result;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(out_read.get(), buf, sizeof buf, &n, nullptr) && n > 0) result.out.append(buf, n);
  feeder.join();

  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 255);
    WaitForSingleObject(process.get(), INFINITE);
    throw std::runtime_error("the program did not end within 60 s");
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  result.exit_status = static_cast<int>(code);
  return result;
}

}  // namespace rwpm::test
