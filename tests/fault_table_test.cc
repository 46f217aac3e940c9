// Every fault a run can meet, made against the built program through a pipe. Each row checks the
// failure line, the exit status, the result directory afterwards (no partial result, the older
// result unchanged, no temporary file left) and that no RW file changed.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "cell_words.h"
#include "support/child_process.h"
#include "support/program.h"
#include "support/rw_files.h"
#include "support/temp_dir.h"
#include "support/traced_program.h"

namespace rwpm {
namespace {

using test::ListDirectory;
using test::ReadFile;
using test::Tracee;
using test::TraceAction;
using test::WriteFile;
using Names = std::vector<std::string>;

const char kName[] = "Mittel_20160601_20160602.asc";
const char kOldContent[] = "older result\r\n";
const std::string kRwHeader = "RW010050100000616BY1620162VS 3SW   2.13.1PR E-01INT  60GP 900x 900\x03";
const size_t kRwFileSize = kRwHeader.size() + kDataBytes;

const char kPathNotFound[] = "EInOutError: Ungültiger Dateiname - \r\n";
const char kAccessDenied[] = "EInOutError: Dateizugriff verweigert\r\n";
const char kReadPastEnd[] = "EInOutError: Versuch hinter dem Dateiende zu lesen\r\n";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One day, 1 June 2016: hours 1 and 2 have files, the others are missing. The result directory
// holds an older result of the same name.
struct Scene {
  Scene() {
    chmod(dir.path().c_str(), 0755);  // reachable for the unprivileged rows
    for (const std::string& file : {hour1, hour2}) {
      WriteFile(file, test::MakeRwFile(kRwHeader, {1, 2, 4095, 8192}));
    }
    WriteFile(out_dir + kName, kOldContent);
  }
  std::string Input() const {
    return test::Answers(2016, 6, 1, 2016, 6, 2, dir.path() + "rw/", ziel_pfad);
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
};

// What a row ran: the program's result, or why the row could not be made here.
struct Outcome {
  test::ProgramResult r = {};
  std::string skip = {};
  std::string child_view = {};  // what `after` of InChild saw in the child
};

Outcome Piped(const Scene& s, const test::ProgramOptions& options = {}) {
  return {test::RunProgram(s.Input(), options), ""};
}

Outcome Traced(const Scene& s, const test::SyscallHook& hook, const test::ProgramOptions& options = {}) {
  const auto t = test::RunProgramTraced(s.Input(), hook, options);
  if (!t.refused.empty()) return {{}, "cannot trace the program: " + t.refused};
  if (!t.detached) ADD_FAILURE() << "the program never reached the point of the fault";
  return {t, ""};
}

// Runs the program and calls `fault` once, just before it opens the first hour's RW file (after
// the walk has printed that file's line, so after its existence test).
Outcome AtRwOpen(const Scene& s, const std::function<void()>& fault) {
  return Traced(s, [&](Tracee& t) {
    if (t.number != SYS_openat || !EndsWith(*t.out, s.hour1 + "\r\n")) {
      return TraceAction::kContinue;
    }
    fault();
    return TraceAction::kDetach;
  });
}

// The program run from a child that first calls `prepare` (which returns "" or why it can't)
// and afterwards `after`, whose answer comes back as the child's view.
Outcome InChild(const Scene& s, const std::function<std::string()>& prepare,
                const std::function<std::string()>& after = nullptr) {
  const std::string input = s.Input();
  const auto child = test::RunInChild([&] {
    const std::string why = prepare();
    if (!why.empty()) return test::SkipReport(why);
    const auto r = test::RunProgram(input);
    return std::to_string(r.exit_status) + "|" + std::to_string(r.signal) + "|" +
           (after ? after() : "") + '\0' + r.out;
  });
  if (test::IsSkip(child.report)) return {{}, child.report.substr(6), ""};
  Outcome o;
  const size_t a = child.report.find('|'), b = child.report.find('|', a + 1);
  const size_t c = child.report.find('\0', b + 1);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos) {
    ADD_FAILURE() << "child: " << child.report;
    return o;
  }
  o.r.exit_status = std::stoi(child.report.substr(0, a));
  o.r.signal = std::stoi(child.report.substr(a + 1, b - a - 1));
  o.child_view = child.report.substr(b + 1, c - b - 1);
  o.r.out = child.report.substr(c + 1);
  return o;
}

std::string Unprivileged() {
  const std::string why = test::BecomeUnprivileged();
  return why.empty() ? "" : "cannot leave root: " + why;
}

// True when the program is about to read from the file `path`.
bool Reads(const Tracee& t, const std::string& path) {
  return t.number == SYS_read && t.FdPath(static_cast<int>(t.args[0])) == path;
}

enum class Left {
  kOlder,    // only the older result, unchanged
  kNothing,  // nothing at all
  kInChild,  // a file system only the child saw: the row checks it itself
};

struct Row {
  std::string fault;
  std::function<void(Scene&)> make;            // changes the scene before the run
  std::function<Outcome(Scene&)> run;          // runs the program, making the fault on the way
  std::optional<std::string> failure_line;     // the output's end; nullopt: not seen (no output)
  int exit_status = 1;                         // -1: ended by `signal`
  int signal = 0;
  Left left = Left::kOlder;                    // what the result directory holds afterwards
  bool changes_rw_file = false;                // the fault itself removes or cuts Scene::hour1
};

void CheckRow(const Row& row) {
  SCOPED_TRACE(row.fault);
  Scene s;
  if (row.make) row.make(s);
  const auto rw_before = s.RwState();
  const Outcome o = row.run(s);
  if (!o.skip.empty()) {
    // Visible in the test's output; the row's checks are not made.
    std::cout << "[  SKIPPED ] fault table row \"" << row.fault << "\": " << o.skip << std::endl;
    return;
  }
  const std::string& out = o.r.out;
  if (!row.failure_line) {
    // nothing to compare: standard output was gone
  } else if (row.failure_line->empty()) {
    for (const char* failure : {"Exception: ", "EInOutError: ", "EConvertError: ", "EInvalidOp: ",
                                "EZeroDivide: ", "EOverflow: "}) {
      EXPECT_EQ(out.find(failure), std::string::npos) << out;  // no failure line at all
    }
  } else {
    EXPECT_TRUE(EndsWith(out, *row.failure_line)) << out;
  }
  EXPECT_EQ(o.r.exit_status, row.exit_status);
  EXPECT_EQ(o.r.signal, row.signal);

  // The result directory: never a temporary file or a part of a result.
  if (std::filesystem::is_directory(s.out_dir)) {
    const Names names = ListDirectory(s.out_dir);
    switch (row.left) {
      case Left::kOlder:
        EXPECT_EQ(names, Names{kName});
        if (std::filesystem::is_regular_file(s.out_dir + kName)) {
          EXPECT_EQ(ReadFile(s.out_dir + kName), kOldContent);
        }
        break;
      case Left::kNothing:
        EXPECT_EQ(names, Names{});
        break;
      case Left::kInChild:
        break;
    }
  }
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
  std::string d = s.dir.path();
  while (d.size() + sizeof kName - 1 < length) {
    d += std::string(std::min<size_t>(60, length - (sizeof kName - 1) - d.size() - 1), 'd') + "/";
  }
  std::filesystem::create_directories(d);
  return d;
}

TEST(FaultTable, ResultFile) {
  const Row rows[] = {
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
         std::filesystem::remove(s.out_dir + kName);
         chmod(s.out_dir.c_str(), 0555);
       },
       [](Scene& s) { return InChild(s, Unprivileged); }, kAccessDenied, 1, 0, Left::kNothing},
      {"existing result file read-only",
       [](Scene& s) {
         chmod(s.out_dir.c_str(), 0777);
         chmod((s.out_dir + kName).c_str(), 0444);
       },
       [](Scene& s) { return InChild(s, Unprivileged); }, kAccessDenied},
      {"a directory with the result file's name",
       [](Scene& s) {
         std::filesystem::remove(s.out_dir + kName);
         std::filesystem::create_directory(s.out_dir + kName);
       },
       [](Scene& s) {
         auto o = Piped(s);
         EXPECT_TRUE(std::filesystem::is_directory(s.out_dir + kName));
         EXPECT_TRUE(std::filesystem::is_empty(s.out_dir + kName));
         return o;
       },
       kAccessDenied, 1, 0, Left::kOlder},
      {"NameDatei of 260 characters",
       [](Scene& s) { s.ziel_pfad = DeepDir(s, 260); },
       [](Scene& s) {
         EXPECT_EQ((s.ziel_pfad + kName).size(), 260u);
         auto o = Piped(s);
         EXPECT_EQ(ListDirectory(s.ziel_pfad), Names{});
         return o;
       },
       kPathNotFound},
      {"disk full while writing",
       [](Scene& s) { std::filesystem::remove(s.out_dir + kName); },
       [](Scene& s) {
         // The older result is made on the small file system, which only the child sees.
         const std::string out_dir = s.out_dir;
         auto o = InChild(
             s,
             [&] {
               const std::string why = test::MountSmallTmpfs(out_dir, 256 * 1024);
               if (!why.empty()) return "no small file system to fill: " + why;
               WriteFile(out_dir + kName, kOldContent);
               return std::string();
             },
             [&] {
               std::string view;
               for (const auto& name : ListDirectory(out_dir)) view += name + ",";
               return view + "|" + ReadFile(out_dir + kName);
             });
         if (o.skip.empty()) {
           EXPECT_EQ(o.child_view, kName + std::string(",|") + kOldContent);
         }
         return o;
       },
       "EInOutError: E/A-Fehler 112\r\n", 1, 0, Left::kInChild},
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
      {"Ctrl+C while the result is written",
       nullptr,
       [](Scene& s) {
         // At the first write into a file of the result directory, which is being written.
         return Traced(s, [&](Tracee& t) {
           if (t.number != SYS_write ||
               t.FdPath(static_cast<int>(t.args[0])).find(s.out_dir) != 0) {
             return TraceAction::kContinue;
           }
           kill(t.pid, SIGINT);
           return TraceAction::kDetach;
         });
       },
       "", -1, SIGINT},
  };
  for (const Row& row : rows) CheckRow(row);
}

// The neighbour of the 260-character row: one character less is a complete result.
TEST(FaultTable, NameDateiOf259IsWritten) {
  Scene s;
  s.ziel_pfad = DeepDir(s, 259);
  ASSERT_EQ((s.ziel_pfad + kName).size(), 259u);
  const auto r = test::RunProgram(s.Input());
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(EndsWith(r.out, "Ausgabe Mittel: " + s.ziel_pfad + kName + "\r\n")) << r.out;
  EXPECT_EQ(ListDirectory(s.ziel_pfad), (Names{kName, "Mittel_20160601_20160602.prj"}));
  EXPECT_EQ(ReadFile(s.ziel_pfad + kName).substr(0, 11), "NCOLS 900\r\n");
}

TEST(FaultTable, RwFiles) {
  std::vector<Row> rows = {
      {"RW file vanishes between the existence test and the open",
       nullptr,
       [](Scene& s) {
         return AtRwOpen(s, [&] { std::filesystem::remove(s.hour1); });
       },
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
       kReadPastEnd, 1, 0, Left::kOlder, true},
      {"RW file that may not be read",
       [](Scene& s) { chmod(s.hour1.c_str(), 0); },
       [](Scene& s) { return InChild(s, Unprivileged); }, kAccessDenied},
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
  };
  // Files that end too early, at the lengths that matter.
  const size_t h = kRwHeader.size();
  for (size_t length : {size_t{0}, h - 1, h, h + 1, h + 2, h + kDataBytes / 2, kRwFileSize - 1}) {
    rows.push_back({"RW file truncated to " + std::to_string(length) + " bytes",
                    [length](Scene& s) { truncate(s.hour1.c_str(), static_cast<off_t>(length)); },
                    [](Scene& s) { return Piped(s); },
                    kReadPastEnd});
  }
  for (const Row& row : rows) CheckRow(row);
}

TEST(FaultTable, Console) {
  test::ProgramOptions no_stdin, no_stdout;
  no_stdin.close_stdin = true;
  no_stdout.close_stdout = true;
  const Row rows[] = {
      {"standard output closed", nullptr, [&](Scene& s) { return Piped(s, no_stdout); },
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
      {"standard input closed", nullptr, [&](Scene& s) { return Piped(s, no_stdin); },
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
  for (const Row& row : rows) CheckRow(row);
}

}  // namespace
}  // namespace rwpm
