// The long-lived worker: jobs run in order on one thread, a job that throws is
// dropped without stopping the next, and a stop ends the running job through
// its token and drops what is still queued.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/WorkerThread.h"

namespace vistral::app {
namespace {

TEST(WorkerThread, RunsJobsInOrderOnOneThreadAndSurvivesAThrow) {
    ::testing::internal::CaptureStderr();
    WorkerThread worker;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> done;
    for (int i = 0; i < 5; ++i) {
        worker.Post([&, i](const std::stop_token&) {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            if (i == 2) {
                throw std::runtime_error("one unit fails");
            }
        });
    }
    worker.Post([&](const std::stop_token&) { done.set_value(); });
    done.get_future().wait();
    // The failure is not lost in silence.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vistral: a background job failed: one unit fails\n");
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const std::thread::id id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

// Its thread carries the name it was given, so `top -H` tells the workers apart.
TEST(WorkerThread, ItsThreadCarriesItsName) {
    WorkerThread worker("vistral-test");
    std::promise<std::string> name;
    worker.Post([&](const std::stop_token&) {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name.set_value(buffer);
    });
    EXPECT_EQ(name.get_future().get(), "vistral-test");
}

TEST(WorkerThread, StopEndsTheRunningJobAndDropsTheQueued) {
    WorkerThread worker;
    std::promise<void> started;
    std::atomic<bool> sawStop{false};
    std::atomic<int> queuedRan{0};
    worker.Post([&](const std::stop_token& stop) {
        started.set_value();
        while (!stop.stop_requested()) {
            std::this_thread::yield();
        }
        sawStop = true;
    });
    for (int i = 0; i < 3; ++i) {
        worker.Post([&](const std::stop_token&) { ++queuedRan; });
    }
    started.get_future().wait();
    worker.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(queuedRan, 0);
    worker.Post([&](const std::stop_token&) { ++queuedRan; });  // after the stop: never runs
    worker.Stop();
    EXPECT_EQ(queuedRan, 0);
}

}  // namespace
}  // namespace vistral::app
