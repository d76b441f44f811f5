#pragma once
// The CPU time this process has used, user and system together: what an idle
// test measures.

#include <sys/resource.h>

#include <chrono>

namespace vistral::test {

inline std::chrono::microseconds ProcessCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

}  // namespace vistral::test
