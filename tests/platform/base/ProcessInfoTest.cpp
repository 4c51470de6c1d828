#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "platform/base/ProcessInfo.hpp"

using platform::base::ProcessInfo;

TEST(ProcessInfo, OwnProcessAndItsThreads) {
    auto self = ProcessInfo::of(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->ppid, ::getppid());
    EXPECT_FALSE(self->argv.empty());
    EXPECT_LE(self->startedAt, double(std::time(nullptr)) + 1);
    EXPECT_GT(self->startedAt, double(std::time(nullptr)) - 86400 * 365);
    // A thread's id opens /proc too, but only a thread-group leader is a process.
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        while (!done) std::this_thread::yield();
    });
    while (tid == 0) std::this_thread::yield();
    EXPECT_FALSE(ProcessInfo::of(tid));
    done = true;
    worker.join();
    EXPECT_FALSE(ProcessInfo::of(0));
    EXPECT_FALSE(ProcessInfo::of(-1));
    EXPECT_FALSE(ProcessInfo::of(0x7ffffff0));
}
