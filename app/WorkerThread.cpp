#include "app/WorkerThread.h"

#include <cstdio>
#include <exception>

#include "query/ThreadName.h"

namespace vistral::app {

WorkerThread::WorkerThread(const char* name)
    : name_(name), thread_([this](const std::stop_token& stop) { Run(stop); }) {}

WorkerThread::~WorkerThread() {
    Stop();
}

void WorkerThread::Post(Job job) {
    {
        const std::lock_guard lock(mutex_);
        if (thread_.get_stop_token().stop_requested()) {
            return;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerThread::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();  // wakes the wait below
    thread_.join();
    const std::lock_guard lock(mutex_);
    jobs_.clear();
}

void WorkerThread::Run(const std::stop_token& stop) {
    NameThisThread(name_);
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (stop.stop_requested()) {
                return;  // what is still queued is dropped
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job(stop);
        } catch (const std::exception& failure) {
            // One unit of work failed; the next runs as usual, and the failure
            // is left where a developer looks.
            std::fprintf(stderr, "vistral: a background job failed: %s\n", failure.what());
        } catch (...) {
            std::fprintf(stderr, "vistral: a background job failed\n");
        }
    }
}

}  // namespace vistral::app
