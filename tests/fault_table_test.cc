// Every fault a run can meet, made against the built program through a pipe, one test case per
// row. Each row checks the failure line, the exit status, the result directory afterwards (no
// partial result, the older result unchanged, no temporary file left) and that no RW file
// changed; a row that recovers checks the complete result instead. A row this machine can't make
// is skipped with its reason. Beside the table: the neighbour of its 260-character row, a sweep of
// memory limits, and the reads of an RW file held to its header and data area.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <ostream>

#include "core/cell_words.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/grid_diff.h"
#include "support/program.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/syscall_trace.h"
#include "support/temp_dir.h"
#include "support/traced_program.h"

namespace rwpm {
namespace {

using test::AfterBanner;
using test::EndsWith;
using test::ListDirectory;
using test::ReadFile;
using test::Syscall;
using test::Tracee;
using test::TraceAction;
using test::WriteFile;
using Names = std::vector<std::string>;
using Calls = std::vector<Syscall>;

const char kOldContent[] = "older result\r\n";
const std::string kRwHeader = "RW010050100000616BY1620067VS 3SW   2.13.1PR E-01INT  60GP 900x 900\x03";
const size_t kRwFileSize = kRwHeader.size() + kDataBytes;

const char kPathNotFound[] = "EInOutError: Ungültiger Dateiname - \r\n";
const char kAccessDenied[] = "EInOutError: Dateizugriff verweigert\r\n";
const char kReadPastEnd[] = "EInOutError: Versuch hinter dem Dateiende zu lesen\r\n";
const char kIoError[] = "EInOutError: E/A-Fehler 1117\r\n";  // EIO
const char kDiskFull[] = "EInOutError: E/A-Fehler 112\r\n";

// What a result directory holds: its names, and the content of the result's name.
struct DirState {
  Names names;
  bool result_is_file = false;
  std::string result;

  static DirState Of(const std::string& dir, const std::string& name) {
    DirState d;
    if (!std::filesystem::is_directory(dir)) return d;
    d.names = ListDirectory(dir);
    d.result_is_file = std::filesystem::is_regular_file(std::filesystem::symlink_status(dir + name));
    if (d.result_is_file) d.result = ReadFile(dir + name);
    return d;
  }
  // For a state seen in a child: names between "/", then the content.
  std::string Serialize() const {
    std::string s = result_is_file ? "F" : "-";
    for (const auto& n : names) s += n + "/";
    return s + '\0' + result;
  }
  static DirState Parse(const std::string& s) {
    DirState d;
    const size_t nul = s.find('\0');
    d.result_is_file = !s.empty() && s[0] == 'F';
    for (size_t p = 1, q; p < nul && (q = s.find('/', p)) < nul; p = q + 1) {
      d.names.push_back(s.substr(p, q - p));
    }
    d.result = nul == std::string::npos ? "" : s.substr(nul + 1);
    return d;
  }
};

// One day, 1 June 2016: hours 1 and 2 have files, the others are missing. The result directory
// holds an older result of the same name.
struct Scene {
  Scene() {
    chmod(dir.path().c_str(), 0755);  // reachable for the unprivileged rows
    for (const std::string& file : {hour1, hour2}) {
      WriteFile(file, test::MakeRwFile(kRwHeader, {1, 2, 4095, 8192}));
    }
    WriteFile(out_dir + Name(), kOldContent);
  }
  std::string Name() const {
    return days == 0 ? "Mittel_20160601_20160601.asc" : "Mittel_20160601_20160602.asc";
  }
  std::string PrjName() const { return Name().substr(0, Name().size() - 3) + "prj"; }
  std::string Input() const {
    return test::Answers(2016, 6, 1, 2016, 6, 1 + days, dir.path() + "rw/", ziel_pfad);
  }
  // A period of no days: the older result has that period's name.
  void NoDays() {
    std::filesystem::remove(out_dir + Name());
    days = 0;
    WriteFile(out_dir + Name(), kOldContent);
  }
  DirState Out() const { return DirState::Of(out_dir, Name()); }
  // Back to the older result alone, for the next run of a row.
  void ResetOut() {
    for (const auto& name : ListDirectory(out_dir)) std::filesystem::remove_all(out_dir + name);
    WriteFile(out_dir + Name(), kOldContent);
  }
  // Keeps `r`, a run without a fault, and its result, to hold a recovering run to.
  void KeepNormal(const test::ProgramResult& r) {
    EXPECT_EQ(r.exit_status, 0) << r.out;
    normal = r;
    normal_out = Out();
    ResetOut();
  }
  // Every RW file with its content and modification time.
  std::map<std::string, std::string> RwState() const {
    std::map<std::string, std::string> state;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() + "rw/")) {
      if (!e.is_regular_file()) continue;
      struct stat st {};
      stat(e.path().c_str(), &st);
      state[e.path().string()] = std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec) + "|" + ReadFile(e.path());
    }
    return state;
  }

  test::TempDir dir;
  const std::string rw_dir = dir.path() + "rw/2016/06/";
  const std::string hour1 = rw_dir + "raa01-rw_10000-1606010150-dwd---bin";
  const std::string hour2 = rw_dir + "raa01-rw_10000-1606010245-dwd---bin";
  const std::string out_dir = dir.path() + "out/";
  std::string ziel_pfad = out_dir;
  int days = 1;
  test::ProgramResult normal;
  DirState normal_out;
};

// One run of a row: the program's result and the result directory right after it, or why the
// row could not be made here.
struct Outcome {
  test::ProgramResult r = {};
  DirState out = {};
  std::string skip = {};
  std::string at = {};  // which of a row's runs
};
using Runs = std::vector<Outcome>;

Runs Skip(const std::string& why) { return {Outcome{{}, {}, why}}; }

Runs Piped(const Scene& s, const test::ProgramOptions& options = {}) {
  auto r = test::RunProgram(s.Input(), options);
  return {{r, s.Out()}};
}

Runs Traced(const Scene& s, const test::SyscallHook& hook,
            const test::ProgramOptions& options = {}) {
  const auto t = test::RunProgramTraced(s.Input(), hook, options);
  if (!t.refused.empty()) return Skip("cannot trace the program: " + t.refused);
  if (!t.detached) ADD_FAILURE() << "the program never reached the point of the fault";
  return {{t, s.Out()}};
}

// Runs the program and calls `fault` once, just before it opens the first hour's RW file (after
// the walk has printed that file's line, so after its existence test).
Runs AtRwOpen(const Scene& s, const std::function<void()>& fault) {
  return Traced(s, [&](Tracee& t) {
    if (t.number != SYS_openat || !EndsWith(*t.out, s.hour1 + "\r\n")) {
      return TraceAction::kContinue;
    }
    fault();
    return TraceAction::kDetach;
  });
}

// The program run from a child that first calls `prepare` (which returns "" or why it can't);
// the result directory is seen from the child, which may have a file system of its own.
Runs InChild(const Scene& s, const std::function<std::string()>& prepare,
             const test::ProgramOptions& options = {}) {
  const std::string input = s.Input();
  const auto child = test::RunInChild([&] {
    const std::string why = prepare();
    if (!why.empty()) return test::SkipReport(why);
    const auto r = test::RunProgram(input, options);
    return std::to_string(r.exit_status) + "|" + std::to_string(r.signal) + "|" + r.out + '\0' +
           s.Out().Serialize();
  });
  if (test::IsSkip(child.report)) return Skip(child.report.substr(6));
  Outcome o;
  const size_t a = child.report.find('|'), b = child.report.find('|', a + 1);
  const size_t c = child.report.find('\0', b + 1);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos) {
    ADD_FAILURE() << "child: " << child.report;
    return {};
  }
  o.r.exit_status = std::stoi(child.report.substr(0, a));
  o.r.signal = std::stoi(child.report.substr(a + 1, b - a - 1));
  o.r.out = child.report.substr(b + 1, c - b - 1);
  o.out = DirState::Parse(child.report.substr(c + 1));
  return {o};
}

// The program run as uid 65534 when the test runs as root, since root may write read-only
// files. That user may not reach the build tree (a checkout in a home directory of mode 0700),
// so the program runs from the scene's own directory.
Runs Unprivileged(const Scene& s) {
  std::string why;
  const std::string bin = s.dir.path() + "bin/";
  std::filesystem::create_directory(bin);
  chmod(bin.c_str(), 0755);
  const test::ProgramOptions options = test::ReachableProgram(bin, why);
  if (!why.empty()) return Skip(why);
  return InChild(
      s,
      [&] {
        const std::string left = test::BecomeUnprivileged();
        if (!left.empty()) return "cannot leave root: " + left;
        if (access(options.program.c_str(), X_OK) != 0) {
          return "uid 65534 can't reach the test's temporary directory " + s.dir.path();
        }
        return std::string();
      },
      options);
}

// True when the program is about to read from the file `path`.
bool Reads(const Tracee& t, const std::string& path) {
  return t.number == SYS_read && t.FdPath(static_cast<int>(t.args[0])) == path;
}

// `path` names an entry of the directory `dir` (given with its final "/").
bool InDir(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path.find('/', dir.size()) == std::string::npos;
}

// A normal run first, then one in which the first call that `at` names asks for `count(asked)`
// bytes instead: a read or write that does less than the program asked, which it must make up.
Runs Shortened(Scene& s, const std::function<bool(Tracee&)>& at,
               const std::function<uint64_t(uint64_t)>& count) {
  s.KeepNormal(test::RunProgram(s.Input()));
  bool refused = false;
  auto runs = Traced(s, [&](Tracee& t) {
    if (!at(t)) return TraceAction::kContinue;
    refused = !t.SetArgument(2, count(t.args[2]));
    return TraceAction::kDetach;
  });
  if (refused) return Skip("cannot change a system call's arguments on this processor");
  return runs;
}

// --- Failing system calls, picked from a trace of a normal run by what they touch -----------

const std::vector<std::string> kTraced = {"openat", "read",   "write",    "close",     "fsync",
                                          "fdatasync", "rename", "renameat", "renameat2", "linkat"};

// Whether call `i` of a trace is the one a row fails; the calls before it are there to look at.
using Pick = std::function<bool(const Scene&, const Calls&, size_t)>;

bool Named(const Syscall& c, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (c.name == n) return true;
  }
  return false;
}

// The descriptor of call `i` was written through since it was opened. A close in between means
// that it is another descriptor of that number now, which may have been opened untraced (dup).
bool WrittenThrough(const Calls& calls, size_t i) {
  for (size_t j = i; j-- > 0;) {
    if (calls[j].result == calls[i].fd && !calls[j].result_path.empty()) return false;
    if (calls[j].name == "close" && calls[j].fd == calls[i].fd) return false;
    if (calls[j].name == "write" && calls[j].fd == calls[i].fd) return true;
  }
  return false;
}

// The result directory's path as the system shows it, without the final "/".
std::string OutPath(const Scene& s) { return s.out_dir.substr(0, s.out_dir.size() - 1); }

// A call on a result file, through the descriptor its values were written through.
Pick OnResult(std::vector<std::string> names) {
  return [names](const Scene& s, const Calls& c, size_t i) {
    return Named(c[i], names) && InDir(c[i].fd_path, s.out_dir) && WrittenThrough(c, i);
  };
}

// The normal run traced, then the program run once for the first and once for the last call
// that `pick` names, that call failing with `error`. `none`: why a trace without such a call
// is no fault of the program (a row for one way of writing the result); else it fails the row.
Runs Failing(Scene& s, const Pick& pick, const std::string& error, const char* none = nullptr) {
  const auto normal = test::TraceProgram(s.Input(), kTraced);
  if (!normal.refused.empty()) return Skip(normal.refused);
  s.KeepNormal(normal.program);
  std::vector<size_t> picked;
  for (size_t i = 0; i < normal.calls.size(); ++i) {
    if (pick(s, normal.calls, i)) picked.push_back(i);
  }
  if (picked.empty()) {
    if (none != nullptr) return Skip(none);
    ADD_FAILURE() << "a normal run makes no such call";
    return {};
  }
  Runs runs;
  for (size_t i : {picked.front(), picked.back()}) {
    if (!runs.empty() && i == picked.front()) break;
    const Syscall& call = normal.calls[i];
    const auto failed = test::RunProgramFailing(s.Input(), kTraced, call, error);
    if (!failed.refused.empty()) return Skip(failed.refused);
    size_t hit = failed.calls.size();
    for (size_t j = 0; j < failed.calls.size(); ++j) {
      if (failed.calls[j].injected) hit = j;
    }
    // The run may differ from the traced one only after the fault.
    EXPECT_TRUE(hit < failed.calls.size() && pick(s, failed.calls, hit))
        << "the call that failed was not the one picked: " << call.name << " #" << call.number;
    runs.push_back({failed.program, s.Out(), "",
                    "at " + call.name + " #" + std::to_string(call.number) + " " + call.fd_path});
    s.ResetOut();
  }
  return runs;
}

// --- The table ---------------------------------------------------------------------------

enum class Left {
  kOlder,     // only the older result, unchanged
  kNothing,   // nothing at all
  kComplete,  // the complete result, as a run without the fault writes it (the run ends with 0)
};

struct Row {
  std::string fault;
  std::function<void(Scene&)> make;            // changes the scene before the run
  std::function<Runs(Scene&)> run;             // runs the program, making the fault on the way
  std::optional<std::string> failure_line;     // the output's end; nullopt: not seen (no output)
  int exit_status = 1;                         // -1: ended by `signal`
  int signal = 0;
  Left left = Left::kOlder;                    // what the result directory holds afterwards
  bool changes_rw_file = false;                // the fault itself removes or cuts Scene::hour1
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.fault; }

// The test's name: the fault's words joined, each with a capital.
std::string RowName(const testing::TestParamInfo<Row>& info) { return test::CaseName(info.param.fault); }

void CheckOutcome(const Row& row, const Scene& s, const Outcome& o) {
  SCOPED_TRACE(o.at);
  const std::string& out = o.r.out;
  if (row.left == Left::kComplete) {
    EXPECT_EQ(o.r.exit_status, 0) << out;
    EXPECT_EQ(AfterBanner(out), AfterBanner(s.normal.out));
    EXPECT_EQ(o.out.names, s.normal_out.names);
    EXPECT_TRUE(test::SameResult(s.normal_out.result, o.out.result))
        << "the result differs from a normal run's";
    return;
  }
  if (!row.failure_line) {
    // nothing to compare: standard output was gone
  } else if (row.failure_line->empty()) {
    for (const char* failure : {"Exception: ", "EInOutError: ", "EConvertError: ", "EInvalidOp: ",
                                "EZeroDivide: ", "EOverflow: ", "EOutOfMemory: "}) {
      EXPECT_EQ(out.find(failure), std::string::npos) << out;  // no failure line at all
    }
  } else {
    EXPECT_TRUE(EndsWith(out, *row.failure_line)) << out;
  }
  EXPECT_EQ(o.r.exit_status, row.exit_status);
  EXPECT_EQ(o.r.signal, row.signal);
  // The result directory: never a temporary file or a part of a result.
  if (row.left == Left::kNothing) {
    EXPECT_EQ(o.out.names, Names{});
  } else {
    EXPECT_EQ(o.out.names, Names{s.Name()});
    if (o.out.result_is_file) {
      EXPECT_EQ(o.out.result, kOldContent);
    }
  }
}

class FaultTable : public testing::TestWithParam<Row> {};

TEST_P(FaultTable, Row) {
  const Row& row = GetParam();
  Scene s;
  if (row.make) row.make(s);
  const auto rw_before = s.RwState();
  const Runs runs = row.run(s);
  for (const Outcome& o : runs) {
    if (!o.skip.empty()) GTEST_SKIP() << o.skip;
  }
  for (const Outcome& o : runs) CheckOutcome(row, s, o);
  auto rw_after = s.RwState();
  auto expected_rw = rw_before;
  if (row.changes_rw_file) {
    expected_rw.erase(s.hour1);
    rw_after.erase(s.hour1);
  }
  EXPECT_TRUE(rw_after == expected_rw) << "an RW file changed";
}

// A directory under the scene whose path, with the result's name behind it, is `length` bytes.
std::string DeepDir(Scene& s, size_t length) {
  const size_t name = s.Name().size();
  std::string d = s.dir.path();
  while (d.size() + name < length) {
    d += std::string(std::min<size_t>(60, length - name - d.size() - 1), 'd') + "/";
  }
  std::filesystem::create_directories(d);
  return d;
}

std::vector<Row> ResultFileRows() {
  std::vector<Row> rows = {
      {"result directory missing",
       [](Scene& s) { s.ziel_pfad = s.dir.path() + "missing/"; },
       [](Scene& s) {
         auto o = Piped(s);
         EXPECT_FALSE(std::filesystem::exists(s.dir.path() + "missing"));
         return o;
       },
       kPathNotFound},
      {"result directory not writable",
       [](Scene& s) {
         std::filesystem::remove(s.out_dir + s.Name());
         chmod(s.out_dir.c_str(), 0555);
       },
       Unprivileged, kAccessDenied, 1, 0, Left::kNothing},
      {"existing result file read-only",
       [](Scene& s) {
         chmod(s.out_dir.c_str(), 0777);
         chmod((s.out_dir + s.Name()).c_str(), 0444);
       },
       Unprivileged, kAccessDenied},
      // A shared result directory without the sticky bit lets anyone remove anything in it: the
      // cleanup of abandoned temporary files still keeps to the user's own.
      {"another user's temporary file in a shared result directory",
       [](Scene& s) {
         chmod(s.out_dir.c_str(), 0777);
         std::filesystem::remove(s.out_dir + s.Name());  // uid 65534 could not replace root's
       },
       [](Scene& s) {
         if (geteuid() != 0) return Skip("needs root, to have a file of another user's");
         Runs normal = Unprivileged(s);
         if (normal.size() != 1 || !normal[0].skip.empty()) return normal;
         s.normal = normal[0].r;
         s.normal_out = normal[0].out;
         for (const auto& name : ListDirectory(s.out_dir)) {
           std::filesystem::remove(s.out_dir + name);
         }
         std::filesystem::remove_all(s.dir.path() + "bin");  // the program placed for uid 65534
         const std::string roots = ".rw_period_mean-0000abcd.tmp";
         WriteFile(s.out_dir + roots, "root's");
         Runs runs = Unprivileged(s);
         for (Outcome& o : runs) {
           if (!o.skip.empty()) continue;
           Names& names = o.out.names;
           const auto kept = std::find(names.begin(), names.end(), roots);
           EXPECT_NE(kept, names.end()) << "another user's file was removed";
           if (kept != names.end()) names.erase(kept);
         }
         return runs;
       },
       "", 0, 0, Left::kComplete},
      {"a directory with the result file's name",
       [](Scene& s) {
         std::filesystem::remove(s.out_dir + s.Name());
         std::filesystem::create_directory(s.out_dir + s.Name());
       },
       [](Scene& s) {
         auto o = Piped(s);
         EXPECT_TRUE(std::filesystem::is_empty(s.out_dir + s.Name()));
         return o;
       },
       kAccessDenied},
      {"the result's name taken by a link just before the rename",
       nullptr,
       [](Scene& s) {
         const std::string elsewhere = s.dir.path() + "elsewhere";
         WriteFile(elsewhere, "not ours");
         // At the flush of the result's values, which comes before every rename.
         auto o = Traced(s, [&](Tracee& t) {
           if ((t.number != SYS_fsync && t.number != SYS_fdatasync) ||
               !InDir(t.FdPath(static_cast<int>(t.args[0])), s.out_dir)) {
             return TraceAction::kContinue;
           }
           std::filesystem::remove(s.out_dir + s.Name());
           std::filesystem::create_symlink(elsewhere, s.out_dir + s.Name());
           return TraceAction::kDetach;
         });
         EXPECT_TRUE(std::filesystem::is_symlink(s.out_dir + s.Name()));
         EXPECT_EQ(ReadFile(elsewhere), "not ours");
         return o;
       },
       kAccessDenied},
      {"NameDatei of 260 characters",
       [](Scene& s) { s.ziel_pfad = DeepDir(s, 260); },
       [](Scene& s) {
         EXPECT_EQ((s.ziel_pfad + s.Name()).size(), 260u);
         auto o = Piped(s);
         EXPECT_EQ(ListDirectory(s.ziel_pfad), Names{});
         return o;
       },
       kPathNotFound},
      {"a period of no days", [](Scene& s) { s.NoDays(); }, [](Scene& s) { return Piped(s); },
       "EInvalidOp: Ungültige Gleitkommaoperation\r\n"},
      // The file is opened before the first cell is divided.
      {"a period of no days into a missing directory",
       [](Scene& s) {
         s.NoDays();
         s.ziel_pfad = s.dir.path() + "missing/";
       },
       [](Scene& s) {
         auto o = Piped(s);
         EXPECT_FALSE(std::filesystem::exists(s.dir.path() + "missing"));
         return o;
       },
       kPathNotFound},
      {"disk full while writing",
       [](Scene& s) { std::filesystem::remove(s.out_dir + s.Name()); },
       [](Scene& s) {
         // The older result is made on the small file system, which only the child sees.
         return InChild(s, [&] {
           const std::string why = test::MountSmallTmpfs(s.out_dir, 256 * 1024);
           if (!why.empty()) return "no small file system to fill: " + why;
           WriteFile(s.out_dir + s.Name(), kOldContent);
           return std::string();
         });
       },
       kDiskFull},
      {"file size limit while writing (SIGXFSZ not ignored by the caller)",
       nullptr,
       [](Scene& s) {
         return InChild(s, [] {
           signal(SIGXFSZ, SIG_DFL);
           const rlimit limit{100000, 100000};
           return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "setrlimit failed";
         });
       },
       "EInOutError: E/A-Fehler 223\r\n"},
      {"file size limit while writing (SIGXFSZ ignored by the caller)",
       nullptr,
       [](Scene& s) {
         return InChild(s, [] {
           signal(SIGXFSZ, SIG_IGN);
           const rlimit limit{100000, 100000};
           return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "setrlimit failed";
         });
       },
       "EInOutError: E/A-Fehler 223\r\n"},
  };
  // Signals that end the process, SIGKILL included, at the first piece of the values: the file
  // being written has no name yet, or a handler removes it.
  for (const int signal_number : {SIGINT, SIGQUIT, SIGUSR1, SIGKILL}) {
    rows.push_back({std::string(strsignal(signal_number)) + " while the result is written",
                    nullptr,
                    [signal_number](Scene& s) {
                      const rlimit no_core{0, 0};
                      setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action dumps one
                      return Traced(s, [&](Tracee& t) {
                        if (t.number != SYS_write || t.args[2] < 65536 ||
                            !InDir(t.FdPath(static_cast<int>(t.args[0])), s.out_dir)) {
                          return TraceAction::kContinue;
                        }
                        kill(t.pid, signal_number);
                        return TraceAction::kDetach;
                      });
                    },
                    "", -1, signal_number});
  }
  return rows;
}
INSTANTIATE_TEST_SUITE_P(ResultFile, FaultTable, testing::ValuesIn(ResultFileRows()), RowName);

std::vector<Row> RwFileRows() {
  std::vector<Row> rows = {
      {"RW file vanishes between the existence test and the open",
       nullptr,
       [](Scene& s) { return AtRwOpen(s, [&] { std::filesystem::remove(s.hour1); }); },
       "EInOutError: Die angegebene Datei wurde nicht gefunden\r\n", 1, 0, Left::kOlder, true},
      {"RW file's directory vanishes between the existence test and the open",
       nullptr,
       [](Scene& s) {
         const std::string moved = s.dir.path() + "rw/2016/moved";
         auto o = AtRwOpen(s, [&] { std::filesystem::rename(s.rw_dir, moved); });
         if (std::filesystem::exists(moved)) std::filesystem::rename(moved, s.rw_dir);
         return o;
       },
       kPathNotFound},
      {"RW file replaced by a named pipe between the existence test and the open",
       nullptr,
       [](Scene& s) {
         return AtRwOpen(s, [&] {
           std::filesystem::remove(s.hour1);
           mkfifo(s.hour1.c_str(), 0644);  // a pipe that nobody writes
         });
       },
       kAccessDenied, 1, 0, Left::kOlder, true},
      {"RW file replaced by a named pipe that a writer holds open",
       nullptr,
       [](Scene& s) {
         int writer = -1;
         auto o = AtRwOpen(s, [&] {
           std::filesystem::remove(s.hour1);
           mkfifo(s.hour1.c_str(), 0644);
           writer = open(s.hour1.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         });
         if (writer >= 0) close(writer);
         return o;
       },
       kAccessDenied, 1, 0, Left::kOlder, true},
      {"RW file that may not be read",
       [](Scene& s) { chmod(s.hour1.c_str(), 0); },
       Unprivileged, kAccessDenied},
      {"RW file shortened by another program while it is read",
       nullptr,
       [](Scene& s) {
         int reads = 0;
         return Traced(s, [&](Tracee& t) {
           if (!Reads(t, s.hour1) || ++reads < 2) return TraceAction::kContinue;
           // After the first read; a file mapped into memory would now fault with SIGBUS.
           truncate(s.hour1.c_str(), 1000);
           return TraceAction::kDetach;
         });
       },
       kReadPastEnd, 1, 0, Left::kOlder, true},
      {"short read of an RW file that ends on the header's byte 3",
       nullptr,
       [](Scene& s) {
         return Shortened(s, [&](Tracee& t) { return Reads(t, s.hour1); },
                          [](uint64_t) { return kRwHeader.size(); });
       },
       std::nullopt, 0, 0, Left::kComplete},
  };
  // Files that end too early, at the lengths that matter.
  const size_t h = kRwHeader.size();
  for (size_t length : {size_t{0}, h - 1, h, h + 1, h + 2, h + kDataBytes / 2, kRwFileSize - 1}) {
    rows.push_back({"RW file truncated to " + std::to_string(length) + " bytes",
                    [length](Scene& s) { truncate(s.hour1.c_str(), static_cast<off_t>(length)); },
                    [](Scene& s) { return Piped(s); },
                    kReadPastEnd});
  }
  return rows;
}
INSTANTIATE_TEST_SUITE_P(RwFiles, FaultTable, testing::ValuesIn(RwFileRows()), RowName);

std::vector<Row> ConsoleRows() {
  return {
      {"standard output closed",
       nullptr,
       [](Scene& s) {
         test::ProgramOptions no_stdout;
         no_stdout.close_stdout = true;
         return Piped(s, no_stdout);
       },
       std::nullopt},
      {"broken pipe on standard output during the walk",
       nullptr,
       [](Scene& s) {
         return Traced(s, [](Tracee& t) {
           if (t.number != SYS_write || t.args[0] != 1 ||
               t.out->find("Ergebnis-Datei") == std::string::npos) {
             return TraceAction::kContinue;
           }
           t.CloseOutput();
           return TraceAction::kDetach;
         });
       },
       std::nullopt},
      {"partial write to standard output",
       nullptr,
       [](Scene& s) {
         return Shortened(s, [](Tracee& t) { return t.number == SYS_write && t.args[0] == 1 && t.args[2] >= 2; },
                          [](uint64_t n) { return n / 2; });
       },
       std::nullopt, 0, 0, Left::kComplete},
      {"standard input closed",
       nullptr,
       [](Scene& s) {
         test::ProgramOptions no_stdin;
         no_stdin.close_stdin = true;
         return Piped(s, no_stdin);
       },
       "Jahr (JJJJ): EInOutError: E/A-Fehler 6\r\n"},
      {"Ctrl+C during the dialogue",
       nullptr,
       [](Scene& s) {
         return Traced(s, [](Tracee& t) {
           if (t.number != SYS_read || t.args[0] != 0 || !EndsWith(*t.out, "Jahr (JJJJ): ")) {
             return TraceAction::kContinue;
           }
           kill(t.pid, SIGINT);
           return TraceAction::kDetach;
         });
       },
       "", -1, SIGINT},
      {"Ctrl+C during the walk",
       nullptr,
       [](Scene& s) {
         return Traced(s, [&](Tracee& t) {
           if (!Reads(t, s.hour1)) return TraceAction::kContinue;
           kill(t.pid, SIGINT);
           return TraceAction::kDetach;
         });
       },
       "", -1, SIGINT},
  };
}
INSTANTIATE_TEST_SUITE_P(Console, FaultTable, testing::ValuesIn(ConsoleRows()), RowName);

// A row whose run fails the calls that `pick` names with `error`.
Row SyscallRow(std::string fault, Pick pick, const char* error,
               std::optional<std::string> failure_line, Left left = Left::kOlder,
               const char* none = nullptr) {
  return {std::move(fault), nullptr,
          [=](Scene& s) { return Failing(s, pick, error, none); },
          std::move(failure_line), left == Left::kComplete ? 0 : 1, 0, left};
}

std::vector<Row> SystemCallRows() {
  const Pick result_write = [](const Scene& s, const Calls& c, size_t i) {
    return c[i].name == "write" && InDir(c[i].fd_path, s.out_dir);
  };
  const Pick result_create = [](const Scene& s, const Calls& c, size_t i) {
    return c[i].name == "openat" && c[i].args.find(OutPath(s)) != std::string::npos &&
           (c[i].args.find("O_CREAT") != std::string::npos ||
            c[i].args.find("O_TMPFILE") != std::string::npos);
  };
  const Pick result_link = [](const Scene& s, const Calls& c, size_t i) {
    return c[i].name == "linkat" && c[i].args.find(OutPath(s)) != std::string::npos;
  };
  const Pick result_rename = [](const Scene& s, const Calls& c, size_t i) {
    return c[i].name.rfind("rename", 0) == 0 && c[i].args.find(OutPath(s)) != std::string::npos;
  };
  // The result directory's own flush, which makes the renames last.
  const Pick directory_fsync = [](const Scene& s, const Calls& c, size_t i) {
    if (!Named(c[i], {"fsync", "fdatasync"}) || c[i].fd_path != OutPath(s)) return false;
    for (size_t j = 0; j < i; ++j) {
      if (c[j].name.rfind("rename", 0) == 0) return true;
    }
    return false;
  };
  const Pick rw_open = [](const Scene& s, const Calls& c, size_t i) {
    return c[i].name == "openat" && c[i].args.find(s.hour1) != std::string::npos;
  };
  const Pick rw_read = [](const Scene& s, const Calls& c, size_t i) {
    return c[i].name == "read" && c[i].fd_path == s.hour1;
  };
  const Pick rw_close = [](const Scene& s, const Calls& c, size_t i) {
    return c[i].name == "close" && InDir(c[i].fd_path, s.rw_dir);
  };
  const Pick stdout_write = [](const Scene&, const Calls& c, size_t i) {
    return c[i].name == "write" && c[i].fd == 1;
  };
  const Pick stdin_read = [](const Scene&, const Calls& c, size_t i) {
    return c[i].name == "read" && c[i].fd == 0;
  };
  const auto complete = Left::kComplete;
  return {
      SyscallRow("result flush fails", OnResult({"fsync", "fdatasync"}), "EIO", kIoError),
      SyscallRow("result flush interrupted", OnResult({"fsync", "fdatasync"}), "EINTR", {}, complete),
      SyscallRow("result close fails", OnResult({"close"}), "EIO", kIoError),
      SyscallRow("result write finds the disk full", result_write, "ENOSPC", kDiskFull),
      SyscallRow("result write interrupted", result_write, "EINTR", {}, complete),
      SyscallRow("result file creation finds the disk full", result_create, "ENOSPC", kDiskFull),
      SyscallRow("result link into its directory fails", result_link, "EIO", kIoError, Left::kOlder,
                 "the program writes the result under a temporary name"),
      SyscallRow("result rename fails", result_rename, "EIO", kIoError),
      // The result is in place by then, but not for certain on the disk: the older one comes back.
      SyscallRow("result directory flush fails", directory_fsync, "EIO", kIoError),
      SyscallRow("RW file open interrupted", rw_open, "EINTR", {}, complete),
      SyscallRow("RW file read fails", rw_read, "EIO", kIoError),
      SyscallRow("RW file read interrupted", rw_read, "EINTR", {}, complete),
      SyscallRow("RW file read would block", rw_read, "EAGAIN", {}, complete),
      SyscallRow("RW file close fails", rw_close, "EIO", kIoError),
      SyscallRow("standard output fails", stdout_write, "EIO", kIoError),
      SyscallRow("standard output interrupted", stdout_write, "EINTR", {}, complete),
      SyscallRow("standard output would block", stdout_write, "EAGAIN", {}, complete),
      SyscallRow("standard input interrupted", stdin_read, "EINTR", {}, complete),
      SyscallRow("standard input would block", stdin_read, "EAGAIN", {}, complete),
  };
}
INSTANTIATE_TEST_SUITE_P(SystemCalls, FaultTable, testing::ValuesIn(SystemCallRows()), RowName);

// The hours gzipped or in the month's archive are read by threads ahead of the run's own: a fault
// there ends the run just as on the run's thread, after the same lines.
void GzipHours(Scene& s) {
  test::Shell("gzip " + test::Quoted(s.hour1) + " " + test::Quoted(s.hour2));
}
// A month's archive as the product ("RW", its hours "raa01-rw_10000-...") or the climatology
// ("RW2017.002_", "raa01-rw2017.002_10000-...") names it.
struct Naming {
  const char* archive;
  const char* prefix;
};
const Naming kProductNaming = {"RW", "raa01-rw_10000-"};
const Naming kRadklimNaming = {"RW2017.002_", "raa01-rw2017.002_10000-"};

std::string MonthArchive(const Scene& s, const Naming& naming = kProductNaming) {
  return s.dir.path() + "rw/2016/" + naming.archive + "201606.tar.gz";
}
// The scene's hours into the month's archive of `naming`, named as it names them.
std::function<void(Scene&)> PackMonth(const Naming& naming) {
  return [naming](Scene& s) {
    test::Shell("cd " + test::Quoted(s.rw_dir) + " && tar -czf " +
                test::Quoted(MonthArchive(s, naming)) + " --transform 's/^raa01-rw_10000-/" +
                naming.prefix + "/' * && rm *");
  };
}

// The first `name` call on the file at `path` failing with `error`, after a normal run; the
// output must end with `tail`.
Runs FailingOn(Scene& s, const std::string& path, const std::string& name, const char* error,
               const std::string& tail) {
  const auto normal = test::TraceProgram(s.Input(), kTraced);
  if (!normal.refused.empty()) return Skip(normal.refused);
  s.KeepNormal(normal.program);
  const auto failed = test::RunProgramFailingOn(s.Input(), kTraced, path, name, error);
  if (!failed.refused.empty()) return Skip(failed.refused);
  EXPECT_TRUE(std::any_of(failed.calls.begin(), failed.calls.end(), [&](const Syscall& c) {
    return c.injected && c.name == name && c.fd_path == path;
  })) << "no " << name << " of " << path << " failed";
  EXPECT_TRUE(EndsWith(failed.program.out, tail)) << failed.program.out;
  Runs runs = {{failed.program, s.Out(), "", "at the first " + name + " of " + path}};
  s.ResetOut();
  return runs;
}

// The month's archive with the second hour's file first, so that the walk reads it again from its
// start for the second hour; beside it, a new archive of the same names with other values, and a
// link to the first one, which the run being over puts back in its place.
std::string NewMonthArchive(const Scene& s) { return s.dir.path() + "new.tar.gz"; }
std::string OldMonthArchive(const Scene& s) { return s.dir.path() + "old.tar.gz"; }
void PackMonthOutOfOrder(Scene& s) {
  const std::string names = test::Quoted(std::filesystem::path(s.hour2).filename().string()) + " " +
                            test::Quoted(std::filesystem::path(s.hour1).filename().string());
  const auto pack = [&](const std::string& archive) {
    test::Shell("cd " + test::Quoted(s.rw_dir) + " && tar -czf " + test::Quoted(archive) + " " +
                names);
  };
  pack(MonthArchive(s));
  for (const std::string& file : {s.hour1, s.hour2}) {
    WriteFile(file, test::MakeRwFile(kRwHeader, {7, 7, 7, 7}));
  }
  pack(NewMonthArchive(s));
  test::Shell("cd " + test::Quoted(s.rw_dir) + " && rm " + names);
  ASSERT_EQ(link(MonthArchive(s).c_str(), OldMonthArchive(s).c_str()), 0);
}

// On one processor, so that the archive is read on the run's own thread, which the trace follows.
test::ProgramOptions OneProcessor() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  int first = 0;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    while (first < CPU_SETSIZE - 1 && !CPU_ISSET(static_cast<size_t>(first), &cpus)) ++first;
  }
  test::ProgramOptions options;
  options.wrapper = {"/usr/bin/taskset", "-c", std::to_string(first)};
  return options;
}

// The new archive renamed over the month's archive as the run first reads it: the run reads the
// file it opened to the end, through every pass, as a normal run does.
Runs RenamedOverAtFirstRead(Scene& s) {
  const test::ProgramOptions one = OneProcessor();
  s.KeepNormal(test::RunProgram(s.Input(), one));
  Runs runs = Traced(
      s,
      [&](Tracee& t) {
        if (!Reads(t, MonthArchive(s))) return TraceAction::kContinue;
        EXPECT_EQ(rename(NewMonthArchive(s).c_str(), MonthArchive(s).c_str()), 0);
        return TraceAction::kDetach;
      },
      one);
  EXPECT_EQ(rename(OldMonthArchive(s).c_str(), MonthArchive(s).c_str()), 0);
  return runs;
}

std::vector<Row> ThreadRows() {
  const auto gz = [](const char* name, const char* error, const char* line) {
    return [=](Scene& s) {
      return FailingOn(s, s.hour1 + ".gz", name, error, line ? s.hour1 + ".gz\r\n" + line : "");
    };
  };
  std::vector<Row> rows = {
      {"gzipped hour read fails", GzipHours, gz("read", "EIO", kIoError), kIoError},
      {"gzipped hour read interrupted", GzipHours, gz("read", "EINTR", nullptr), {}, 0, 0,
       Left::kComplete},
      {"gzipped hour close fails", GzipHours, gz("close", "EIO", kIoError), kIoError},
      {"month archive renamed over while read", PackMonthOutOfOrder, RenamedOverAtFirstRead, {}, 0,
       0, Left::kComplete},
  };
  const std::pair<const char*, Naming> archives[] = {
      {"month archive read fails", kProductNaming},
      {"climatology archive read fails", kRadklimNaming}};
  for (const auto& [what, archive_naming] : archives) {
    rows.push_back({what, PackMonth(archive_naming),
                    [naming = archive_naming](Scene& s) {
                      // Met while looking for the first hour: its line, then the failure.
                      const std::string line = "/vsitar/" + MonthArchive(s, naming) + "/" +
                                               naming.prefix + "1606010050-dwd---bin\r\n";
                      return FailingOn(s, MonthArchive(s, naming), "read", "EIO",
                                       line + kIoError);
                    },
                    kIoError});
  }
  return rows;
}
INSTANTIATE_TEST_SUITE_P(Threads, FaultTable, testing::ValuesIn(ThreadRows()), RowName);

// --- SIGKILL in the commit -----------------------------------------------------------------

bool IsTempName(const std::string& name) {
  const std::string prefix = ".rw_period_mean-", suffix = ".tmp";
  return name.size() == prefix.size() + 8 + suffix.size() && name.rfind(prefix, 0) == 0 &&
         EndsWith(name, suffix);
}

// True at the entry of the first flush of a result file: the commit begins.
bool FlushesResult(const Scene& s, const Tracee& t) {
  return (t.number == SYS_fsync || t.number == SYS_fdatasync) &&
         InDir(t.FdPath(static_cast<int>(t.args[0])), s.out_dir);
}

// The calls that change files, names or locks: a kill before any other call leaves what a kill
// before the next of these leaves.
bool ChangesFiles(long number) {
  for (const long n : {SYS_fsync, SYS_fdatasync, SYS_openat, SYS_linkat, SYS_renameat2,
                       SYS_renameat, SYS_rename, SYS_unlinkat, SYS_unlink, SYS_close, SYS_flock,
                       SYS_fcntl, SYS_exit_group}) {
    if (number == n) return true;
  }
  return false;
}

// What a directory holds after a kill: the older .asc or the new one, each whole, the .prj's
// one text where it is there (a new .asc only with it), and nothing else but temporary files.
void ExpectOneResult(const Scene& s, const std::string& prj) {
  const DirState out = s.Out();
  ASSERT_TRUE(out.result_is_file);
  const bool is_new = out.result == s.normal_out.result;
  EXPECT_TRUE(is_new || out.result == kOldContent) << "a mixed result";
  bool has_prj = false;
  for (const std::string& name : out.names) {
    if (name == s.PrjName()) {
      has_prj = true;
      EXPECT_EQ(ReadFile(s.out_dir + name), prj);
    } else if (name != s.Name()) {
      EXPECT_TRUE(IsTempName(name)) << name;
    }
  }
  EXPECT_TRUE(has_prj || !is_new) << "a new result without its .prj";
}

// SIGKILL at the entry of each call that changes files, from the flush of the first result file
// to the program's end, with and without an older .prj, each kill followed by a run in the same
// directory: that run leaves the new pair and no temporary file.
class KilledAtEachCall : public testing::TestWithParam<bool> {};  // with an older .prj or not

TEST_P(KilledAtEachCall, LeavesOneResultAndTheNextRunRemovesTheRest) {
  const bool older_prj = GetParam();
  SCOPED_TRACE(older_prj ? "older .prj" : "no older .prj");
  Scene s;
  const test::ProgramResult normal = test::RunProgram(s.Input());
  const std::string prj = ReadFile(s.out_dir + s.PrjName());
  s.KeepNormal(normal);
  const auto reset = [&] {
    s.ResetOut();
    if (older_prj) WriteFile(s.out_dir + s.PrjName(), prj);
  };
  reset();
  test::ProgramOptions to_the_end;  // the last run is not killed
  to_the_end.traced = true;
  int steps = 0;
  for (bool finished = false; !finished; ++steps) {
    SCOPED_TRACE("killed at call " + std::to_string(steps) + " of the commit");
    int calls = -1;
    const auto hook = [&](Tracee& t) {
      if (calls < 0 && !FlushesResult(s, t)) return TraceAction::kContinue;
      if (!ChangesFiles(t.number) || ++calls < steps) return TraceAction::kContinue;
      kill(t.pid, SIGKILL);
      return TraceAction::kDetach;
    };
    const auto t = test::RunProgramTraced(s.Input(), hook, to_the_end);
    if (!t.refused.empty()) GTEST_SKIP() << "cannot trace the program: " << t.refused;
    ASSERT_GE(calls, 0) << "the program flushed no result file";
    finished = !t.detached;
    if (finished) {
      EXPECT_EQ(t.exit_status, 0) << t.out;
    } else {
      EXPECT_EQ(t.signal, SIGKILL);
    }
    ExpectOneResult(s, prj);
    const auto again = test::RunProgram(s.Input());
    EXPECT_EQ(again.exit_status, 0) << again.out;
    EXPECT_EQ(s.Out().names, (Names{s.Name(), s.PrjName()}));
    EXPECT_TRUE(test::SameResult(s.normal_out.result, s.Out().result));
    reset();
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GT(steps, 8);
}

INSTANTIATE_TEST_SUITE_P(KilledCommit, KilledAtEachCall, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& older_prj) {
                           return older_prj.param ? "OlderPrj" : "NoOlderPrj";
                         });

// A run that ends in the same directory while another is stopped between the two exchanges of
// its commit (its new .prj in place, the older .prj and its new result under temporary names)
// leaves that run's files, and that run then ends its commit as if alone.
TEST(KilledCommit, ALiveRunsTemporaryFilesStay) {
  Scene s;
  const test::ProgramResult normal = test::RunProgram(s.Input());
  const std::string prj = ReadFile(s.out_dir + s.PrjName());
  s.KeepNormal(normal);
  WriteFile(s.out_dir + s.PrjName(), prj);
  Names seen_stopped, seen_after;
  bool committing = false;
  int renames = 0;
  const auto t = test::RunProgramTraced(s.Input(), [&](Tracee& tracee) {
    committing = committing || FlushesResult(s, tracee);
    if (!committing || (tracee.number != SYS_renameat2 && tracee.number != SYS_renameat) ||
        ++renames < 2) {
      return TraceAction::kContinue;
    }
    seen_stopped = ListDirectory(s.out_dir);
    const auto other = test::RunProgram(s.Input());
    EXPECT_EQ(other.exit_status, 0) << other.out;
    seen_after = ListDirectory(s.out_dir);
    return TraceAction::kDetach;
  });
  if (!t.refused.empty()) GTEST_SKIP() << "cannot trace the program: " << t.refused;
  ASSERT_TRUE(t.detached) << "the commit made fewer than two renames";
  EXPECT_EQ(std::count_if(seen_stopped.begin(), seen_stopped.end(), IsTempName), 2);
  // The other run's own files come and go; the stopped run's are still there.
  for (const std::string& name : seen_stopped) {
    EXPECT_TRUE(std::find(seen_after.begin(), seen_after.end(), name) != seen_after.end())
        << name << " removed";
  }
  EXPECT_EQ(t.exit_status, 0) << t.out;
  EXPECT_EQ(s.Out().names, (Names{s.Name(), s.PrjName()}));
  EXPECT_TRUE(test::SameResult(s.normal_out.result, s.Out().result));
  EXPECT_EQ(ReadFile(s.out_dir + s.PrjName()), prj);
}

// The neighbour of the 260-character row: one character less is a complete result.
TEST(FaultTableNeighbour, NameDateiOf259IsWritten) {
  Scene s;
  s.ziel_pfad = DeepDir(s, 259);
  ASSERT_EQ((s.ziel_pfad + s.Name()).size(), 259u);
  const auto r = test::RunProgram(s.Input());
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(EndsWith(r.out, "Ausgabe Mittel: " + s.ziel_pfad + s.Name() + "\r\n")) << r.out;
  EXPECT_EQ(ListDirectory(s.ziel_pfad), (Names{s.Name(), s.PrjName()}));
  EXPECT_EQ(ReadFile(s.ziel_pfad + s.Name()).substr(0, 11), "NCOLS 900\r\n");
}

// Under every limit of the address space at which the program starts at all, a run either
// ends with the failure line of a lack of memory, having written nothing, or writes its result.
TEST(OutOfMemory, EveryLimitEndsWithTheFailureLineOrTheResult) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit can leave";
#endif
  Scene s;
  test::ProgramOptions options;
  options.discard_stderr = true;
  int failures = 0;
  bool finished = false;
  // Below the size of its file and the loader's (half a megabyte leaves room for that) the kernel
  // cannot map the program's image and ends the exec with SIGSEGV before the program runs.
  const size_t image_kb =
      static_cast<size_t>(std::filesystem::file_size(RWPM_PROGRAM)) / 1024 + 512;
  for (size_t kb = std::max<size_t>(1024, image_kb); kb <= 64 * 1024 && !finished; kb += 32) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    options.address_space_limit = kb * 1024;
    const auto r = test::RunProgram(s.Input(), options);
    const DirState out = s.Out();
    if (r.exit_status == 127 && r.out.empty()) continue;  // the loader found no room
    if (r.exit_status == 0) {
      finished = true;
      EXPECT_EQ(out.names, (Names{s.Name(), s.PrjName()}));
      EXPECT_EQ(out.result.substr(0, 11), "NCOLS 900\r\n");
      continue;
    }
    ++failures;
    EXPECT_EQ(r.exit_status, 1) << "signal " << r.signal;
    EXPECT_TRUE(EndsWith(r.out, "EOutOfMemory: Zu wenig Arbeitsspeicher\r\n")) << r.out;
    EXPECT_EQ(out.names, Names{s.Name()});
    EXPECT_EQ(out.result, kOldContent);
  }
  EXPECT_TRUE(finished) << "no limit up to 64 MB lets the run finish";
  EXPECT_GT(failures, 0) << "no limit made the run fail";
}

// A month's archive of gzipped hours, read by threads on every processor the test may use: under
// every limit of the address space, on any thread, a lack of memory ends the run with its failure
// line and its diagnostic, the older result intact (a thread's that left the thread aborted the
// run), or the run writes its result; on one processor a limit of 64 MB lets it through.
TEST(OutOfMemory, ThreadsOfAMonthArchiveEndWithTheFailureLineOrTheResult) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit can leave";
#endif
  Scene s;
  std::filesystem::remove_all(s.rw_dir);
  std::vector<test::TarMember> members;
  for (int hour = 0; hour < 24; ++hour) {
    const std::string name =
        "raa01-rw_10000-160601" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) +
        "50-dwd---bin";
    const std::string file = s.dir.path() + "hours/" + name;
    WriteFile(file, test::MakeRwFile(kRwHeader, {static_cast<uint16_t>(hour + 1), 7}));
    test::Shell("gzip -n " + test::Quoted(file));
    members.push_back({name + ".gz", file + ".gz", ""});
  }
  test::MakeTar(s.dir.path() + "rw/2016/RW201606.tar.gz", members);
  const auto run_under = [&](size_t mb, const char* cpus) {
    test::ProgramOptions options;
    options.address_space_limit = mb << 20;
    options.wrapper = {"/usr/bin/taskset", "-c", cpus};
    return test::RunProgram(s.Input(), options);
  };
  const std::string all = "0-" + std::to_string(std::thread::hardware_concurrency() - 1);
  int failures = 0;
  bool finished = false;
  for (size_t mb = 40; mb <= 160; mb += 4) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    const auto r = run_under(mb, all.c_str());
    if (r.exit_status == 127 && r.out.empty()) continue;  // the loader found no room
    const DirState out = s.Out();
    if (r.exit_status == 0) {
      finished = true;
      EXPECT_EQ(out.names, (Names{s.Name(), s.PrjName()}));
      s.ResetOut();
      continue;
    }
    ++failures;
    EXPECT_EQ(r.exit_status, 1) << "signal " << r.signal << "\n" << r.err;
    EXPECT_TRUE(EndsWith(r.out, "EOutOfMemory: Zu wenig Arbeitsspeicher\r\n")) << r.out;
    EXPECT_EQ(r.err, "rw_period_mean: zu wenig Arbeitsspeicher; ein Lauf braucht bis zu 64 MB\n");
    EXPECT_EQ(out.names, Names{s.Name()});
    EXPECT_EQ(out.result, kOldContent);
  }
  EXPECT_TRUE(finished) << "no limit up to 160 MB lets the run finish";
  EXPECT_GT(failures, 0) << "no limit made the run fail";
  const auto one = run_under(64, "0");
  EXPECT_EQ(one.exit_status, 0) << one.out << one.err;
}

// What comes after an RW file's data area is never read: the reads of a file with a long trailer
// bring its header and data area and not a byte more.
TEST(RwFileReads, StopAtTheDataAreasEnd) {
  Scene s;
  WriteFile(s.hour1, test::MakeRwFile(kRwHeader, {1}, "\3" + std::string(100000, 't')));
  const auto trace = test::TraceProgram(s.Input(), {"read"});
  if (!trace.refused.empty()) GTEST_SKIP() << trace.refused;
  EXPECT_EQ(trace.program.exit_status, 0) << trace.program.out;
  long bytes = 0;
  for (const Syscall& c : trace.calls) {
    if (c.name == "read" && c.fd_path == s.hour1 && c.result > 0) bytes += c.result;
  }
  EXPECT_EQ(bytes, static_cast<long>(kRwFileSize));
}

}  // namespace
}  // namespace rwpm
