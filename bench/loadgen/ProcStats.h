#pragma once

#include <cstdint>

// Figures of another process, read from /proc. Every reader returns a
// negative value when the process or the field cannot be read.
namespace ProcStats {

// utime + stime of the whole process, in microseconds (clock-tick resolution).
int64_t cpuMicroseconds(int pid);

// Time on the CPU summed over all threads, in nanoseconds (from schedstat).
int64_t scheduledNanoseconds(int pid);

// Resident set size in KiB.
int64_t rssKib(int pid);

} // namespace ProcStats
