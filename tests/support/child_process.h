// Test bodies that need a process of their own: another uid, a mount namespace, a signal.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rwpm::test {

struct ChildResult {
  std::string report;    // what the body returned
  int exit_status = -1;  // -1 when a signal ended the child
  int signal = 0;
};

/// Runs `body` in a forked child and hands back what it returns. The child ends with _exit, so
/// nothing of the parent's (gtest's state, buffered output) is run or flushed twice.
ChildResult RunInChild(const std::function<std::string()>& body);

/// A report that asks the test to skip, with the reason shown.
inline std::string SkipReport(const std::string& reason) { return "SKIP: " + reason; }
inline bool IsSkip(const std::string& report) { return report.rfind("SKIP: ", 0) == 0; }

/// In a child: makes the process an unprivileged user (uid and gid 65534) when it runs as root,
/// since root may write read-only files. Returns "" or why that failed.
std::string BecomeUnprivileged();

/// In a child: puts a tmpfs of `bytes` over the directory `dir` in a mount namespace of the
/// child's own (inside a user namespace when the child is not root). Returns "" or why not.
std::string MountSmallTmpfs(const std::string& dir, size_t bytes);

/// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& dir);

}  // namespace rwpm::test
