// SPDX-License-Identifier: GPL-3.0-or-later
// One thread at a time in a role: taken by whoever acts in it, handed on by
// freeing it, and a second thread in it ends a checked build at once.
#include "core/thread_role.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/drum_pattern.h"

namespace pulsimo {
namespace {

#ifdef PULSIMO_CHECK_THREAD_ROLES
TEST(ThreadRole, IsTakenByTheThreadThatActsAndHandedOnByFreeingIt) {
  TThreadRole role{"tested role"};
  role.Take();
  role.Take();
  EXPECT_TRUE(role.Held());
  role.Free();
  std::thread([&] {
    role.Take();
    EXPECT_TRUE(role.Held());
    role.Free();
  }).join();
  role.Take();
  EXPECT_TRUE(role.Held());
}

TEST(ThreadRoleDeathTest, ASecondThreadInTheRoleEndsTheProgramNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TThreadRole role{"tested role"};
  role.Take();
  EXPECT_DEATH(std::thread([&] { role.Take(); }).join(), "a second thread acts as the tested role");
}

TEST(ThreadRoleDeathTest, ASecondReaderOfThePlayingSnapshotEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TDrumPattern pattern;
  pattern.PlayingSnapshot();
  EXPECT_DEATH(std::thread([&] { pattern.PlayingSnapshot(); }).join(), "reader of the playing snapshot");
  pattern.HandOnPlayingSnapshot();
  std::thread([&] { pattern.PlayingSnapshot(); }).join();  // handed on: another may read
}
#endif

}  // namespace
}  // namespace pulsimo
