// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/message_boxes.h"
#include "tests/fakes/fake_message_boxes.h"

namespace pulsimo::testing_files {

// A fresh directory for one test, removed with everything in it afterwards.
class TScratchDir {
 public:
  TScratchDir() {
    std::string name = (std::filesystem::temp_directory_path() / "pulsimo-test-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    Path = name;
  }
  ~TScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(Path, ec);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return Path / name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path)) names.push_back(entry.path().filename());
    return names;
  }

  std::filesystem::path Path;
};

// While it lives, a file this process or a program it starts writes stops
// growing at the given size, as on a full disk (SIGXFSZ ignored meanwhile).
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) : OldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    if (getrlimit(RLIMIT_FSIZE, &Saved_) != 0) return;
    rlimit small = Saved_;
    small.rlim_cur = bytes;
    Set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~TFileSizeLimit() {
    if (Set_) setrlimit(RLIMIT_FSIZE, &Saved_);
    std::signal(SIGXFSZ, OldHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // Whether the limit is in force.
  bool Set() const { return Set_; }

 private:
  void (*OldHandler_)(int);
  rlimit Saved_{};
  bool Set_ = false;
};

// What an action that must fail with std::runtime_error says; a failure of
// the test when it succeeds.
template <class TAction>
std::string FailureText(TAction&& action, std::string_view what) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  ADD_FAILURE() << what << " did not fail";
  return {};
}

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pulsimo::testing_files
