#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <sys/resource.h>

// Processor time, user and system, of this process (RUSAGE_SELF) or of its
// children that have been waited for (RUSAGE_CHILDREN), in seconds.
inline double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The least wall and processor time over several runs of one piece of work:
// the figures that the machine's other load disturbs least.
struct BestTime {
    double wall = 1e9;
    double cpu = 1e9;

    // Runs `work`, counting the processor time of `who`, and keeps the best.
    template <class Work>
    void measure(int who, Work &&work)
    {
        const double cpuBefore = CpuSeconds(who);
        QElapsedTimer clock;
        clock.start();
        work();
        wall = std::min(wall, clock.nsecsElapsed() / 1e9);
        cpu = std::min(cpu, CpuSeconds(who) - cpuBefore);
    }
};
