#pragma once
// Figures of the running process, for soak runs and benchmarks.
namespace brunthe {

class Process {
public:
    // Resident memory in kB (VmRSS); 0 when the system does not say.
    static long residentKilobytes();
};

}  // namespace brunthe
