// The process's own peak of resident memory, in megabytes: the kernel's VmHWM. getrusage's
// ru_maxrss is not used, since a process inherits it across exec from its parent (a benchmark
// started from a 300 MB program would report 300 MB).
#pragma once

#include <fstream>
#include <string>

namespace bm::bench {

inline double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // in kB
    return 0.0;
}

}  // namespace bm::bench
