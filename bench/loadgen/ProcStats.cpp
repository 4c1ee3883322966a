/*
 * Reads CPU time and resident memory of another process from its /proc text files, so the load
 * generator can report figures for the server. Each reader takes a whole file through slurp and
 * picks one field, either by position or by its label. Each returns -1 when the file or field
 * cannot be read, for example after the process has exited.
 */
#include "ProcStats.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ProcStats {

namespace {

// Reads a small /proc file whole; empty on failure.
std::string slurp(const std::string &path)
{
    std::string text;
    FILE *file = std::fopen(path.c_str(), "re");
    if (!file)
        return text;
    char buffer[4096];
    size_t n;
    // The size is checked before each append, so the text stops after passing 1 MiB by at most one
    // 4096-byte block. The "e" mode flag opens the file close-on-exec.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

} // namespace

int64_t cpuMicroseconds(int pid)
{
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    // The command name is in parentheses and may hold blanks: count the
    // fields after the last ')'. Field 3 (state) is the first one there;
    // utime and stime are fields 14 and 15.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    const char *p = stat.c_str() + close + 1;
    long long utime = -1, stime = -1;
    // Walks fields 3 to 15 separated by blanks. strtoll reads the leading number of each field;
    // only fields 14 and 15 are kept, so the state letter reading as 0 does no harm.
    for (int field = 3; field <= 15 && *p; ++field) {
        while (*p == ' ')
            ++p;
        char *end = nullptr;
        const long long value = std::strtoll(p, &end, 10);
        if (field == 14)
            utime = value;
        if (field == 15)
            stime = value;
        while (*p && *p != ' ')
            ++p;
    }
    if (utime < 0 || stime < 0)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    // Ticks become microseconds. With 150 utime ticks plus 50 stime ticks at 100 ticks per second,
    // this gives 200 * 1000000 / 100 = 2000000. A rate of 100 is used when sysconf gives none.
    return (utime + stime) * 1000000LL / (ticks > 0 ? ticks : 100);
}

int64_t scheduledNanoseconds(int pid)
{
    const std::string dirPath = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(dirPath.c_str());
    if (!dir)
        return -1;
    int64_t total = 0;
    int tasks = 0;
    while (dirent *entry = readdir(dir)) {
        // Skips the . and .. entries. A thread that exits before its schedstat is read gives empty
        // text and is passed over.
        if (entry->d_name[0] == '.')
            continue;
        const std::string text = slurp(dirPath + "/" + entry->d_name + "/schedstat");
        if (text.empty())
            continue;
        // The first number in schedstat is the thread's time on the CPU in nanoseconds.
        total += std::strtoll(text.c_str(), nullptr, 10);
        // Summing stops once more than 4096 threads have been counted.
        if (++tasks > 4096)
            break;
    }
    closedir(dir);
    return tasks ? total : -1;
}

int64_t rssKib(int pid)
{
    const std::string status = slurp("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\nVmRSS:");
    if (at == std::string::npos)
        return -1;
    // Adding 7 skips the seven characters of "\nVmRSS:". strtoll then passes the blanks and stops
    // at " kB", so "VmRSS:   20480 kB" gives 20480.
    return std::strtoll(status.c_str() + at + 7, nullptr, 10);
}

} // namespace ProcStats
