/*
 * Reads resident memory from the VmRSS line of /proc/self/status; a missing file or line gives 0.
 */
#include "Process.h"

#include <cstdio>
#include <cstring>

namespace brunthe {

long Process::residentKilobytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            std::sscanf(line + 6, "%ld", &kb);
            break;
        }
    std::fclose(f);
    return kb;
}

}  // namespace brunthe
