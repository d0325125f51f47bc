// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of pulsimo-render at two lengths ten times apart, on the
// busiest pattern (tempo 999, eight tracks on every step): a flat line means
// the output is written as it is rendered.
//
//   render_memory_bench
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// PeakKb and Status stay at -1 when the child could not be waited for; Status is also -1 when a
// signal ended it.
struct TRun {
  long PeakKb = -1;
  double Seconds = 0;
  int Status = -1;
};

TRun Render(const std::vector<std::string>& args) {
  std::vector<std::string> words = {PULSIMO_RENDER};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into words, so words must not change between here and execv.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(PULSIMO_RENDER, argv.data());
    // Reached only when execv fails. The 126 comes back as Status, and _exit keeps the child from
    // flushing its copy of the parent's buffered output.
    _exit(126);
  }
  TRun run;
  int status = 0;
  rusage usage{};
  // wait4 reports this one child's usage, so an earlier, larger run cannot raise a later run's
  // peak.
  if (wait4(pid, &status, 0, &usage) == pid) {
    run.PeakKb = usage.ru_maxrss;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

}  // namespace

int main() {
  std::string dirName = (std::filesystem::temp_directory_path() / "pulsimo-render-bench-XXXXXX").string();
  // mkdtemp fills in the X's in place, so the path is copied only afterwards.
  if (!mkdtemp(dirName.data())) return 1;
  const std::filesystem::path dir = dirName;
  const auto pattern = dir / "busy.dat";
  {
    // The inner scope closes the file, so its text is on disk before the first render reads it.
    std::ofstream out(pattern, std::ios::binary);
    out << "999,0\r\n";
    for (int t = 0; t < 8; ++t) {
      out << "false," << t * 5 << ",100";
      for (int s = 0; s < 16; ++s) out << ",True";
      out << ",64,100,64,127,0,0\r\n";
    }
  }
  std::printf("pulsimo-render, busy pattern at tempo 999 (8 tracks on every step)\n");
  std::printf("%-6s %8s %14s %10s %12s\n", "format", "ticks", "peak RSS MB", "seconds", "output MB");
  int failures = 0;
  for (const char* format : {"wav", "mid"}) {
    long peaks[2] = {0, 0};
    int i = 0;
    for (const char* ticks : {"2000", "20000"}) {
      const auto out = dir / (std::string("out.") + format);
      const TRun run = Render({"--format", format, "--ticks", ticks, "-o", out.string(), pattern.string()});
      std::error_code ec;
      // With ec given, a missing output prints as 0.0 instead of throwing.
      const auto bytes = std::filesystem::file_size(out, ec);
      std::printf("%-6s %8s %14.1f %10.2f %12.1f%s\n", format, ticks, run.PeakKb / 1024.0, run.Seconds,
                  ec ? 0.0 : bytes / 1e6, run.Status == 0 ? "" : "  (failed)");
      if (run.Status != 0) ++failures;
      peaks[i++] = run.PeakKb;
    }
    // Near 1 means memory does not grow with length; near 10 means it grows in step with it. A
    // first peak of -1 prints 0.
    std::printf("%-6s peak RSS 20000 / 2000 ticks: %.3f\n", format, peaks[0] > 0 ? double(peaks[1]) / peaks[0] : 0.0);
  }
  std::filesystem::remove_all(dir);
  // Only failed renders change the exit status, not the ratio.
  return failures == 0 ? 0 : 1;
}
