#include "files/file_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace orvane {
namespace {

// One writer at a time: a second waits, says whom for, and refuses after its wait; a link to
// the file shares its lock; nothing is left beside the file afterwards.
TEST(FileLock, ASecondWriterWaitsThenRefusesAndNothingIsLeft) {
    testing::TempWorkDir dir;
    testing::WriteFileBytes("outages.csv", "x\n");
    std::filesystem::create_symlink("outages.csv", "link.csv");
    FileLock first;
    std::string error;
    ASSERT_TRUE(first.Acquire("outages.csv", 1.0, {}, &error)) << error;
    for (const char* path : {"outages.csv", "link.csv"}) {
        SCOPED_TRACE(path);
        FileLock second;
        std::string said;
        EXPECT_FALSE(second.Acquire(path, 0.2, [&](const std::string& s) { said = s; }, &error));
        EXPECT_NE(said.find("waiting for another Orvane (process " + std::to_string(getpid()) +
                            ")"),
                  std::string::npos)
            << said;
        EXPECT_NE(error.find(std::string(path) + " is being written by another Orvane"),
                  std::string::npos)
            << error;
        EXPECT_FALSE(second.held());
    }
    first.Release();
    EXPECT_FALSE(std::filesystem::exists(LockFileFor("outages.csv")));
    FileLock again;
    EXPECT_TRUE(again.Acquire("link.csv", 0.0, {}, &error)) << error;
}

// A writer that waits gets the lock when the first lets go, even though the first removed the
// lock file meanwhile, and never while the first still holds it.
TEST(FileLock, AWaitingWriterGetsTheLockWhenTheFirstFinishes) {
    testing::TempWorkDir dir;
    auto first = std::make_unique<FileLock>();
    std::string error;
    ASSERT_TRUE(first->Acquire("sfd.dat", 1.0, {}, &error));
    std::atomic<bool> released{false}, gotItEarly{false}, got{false};
    std::thread waiter([&] {
        FileLock second;
        std::string e;
        got = second.Acquire("sfd.dat", 10.0, {}, &e);
        gotItEarly = !released.load();
        // A third writer meanwhile finds it held.
        FileLock third;
        EXPECT_FALSE(third.Acquire("sfd.dat", 0.0, {}, &e));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
    first.reset();
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_FALSE(gotItEarly);
}

}  // namespace
}  // namespace orvane
