#pragma once
// One long-lived thread that runs jobs in the order they are posted. A thread
// per job would leave a memory pool of the C library behind for each; one
// thread keeps one. A job that throws is dropped and the next one runs.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vistral::app {

class WorkerThread {
  public:
    // Gets the thread's stop token: set when the owner stops the thread.
    using Job = std::function<void(const std::stop_token&)>;

    // `name` names the thread (at most 15 characters), and outlives it.
    explicit WorkerThread(const char* name = "vistral-worker");
    ~WorkerThread();  // Stop()

    void Post(Job job);
    // Asks the running job to stop, drops the queued ones and joins.
    void Stop();

  private:
    void Run(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    const char* name_;
    std::jthread thread_;
};

}  // namespace vistral::app
