#pragma once
// The start every bench binary shares (boards_bench aside): a quiet log,
// stdout line by line so the closing figures stay last when stdout and stderr
// share a pipe, the shipped content, the bench's own flags, then the benchmark
// library's defaults followed by the command line's --benchmark_* flags, which
// come later and win. Its closing lines are printed with printRatio.
//
//   int main(int argc, char** argv) {
//       int done = bench::BenchStart("sandbox_bench", {"--benchmark_repetitions=5"})
//                      .seconds(gSeconds).seed(gSeed)
//                      .mode("--quality", {"SEEDS", "SECONDS"}, [](char** v) { return quality(...); })
//                      .start(argc, argv);
//       if (done >= 0) return done;
//       ...register the benchmarks...
//       bench::runBenchmarks();
//   }
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace brunthe::bench {

class BenchStart {
public:
    // `defaults`: benchmark flags ahead of the command line's; "--benchmark_color=false" is always one.
    BenchStart(const char* name, std::vector<std::string> defaults);

    // --seconds S (S > 0) and --seed N. A bench with either takes only its own
    // flags and --benchmark_* ones; any other flag is a usage error. A bench
    // with neither hands every argument but its modes to the library.
    BenchStart& seconds(double& s);
    BenchStart& seed(unsigned& n);
    // `flag` followed by values runs `run` instead of the benchmarks, which
    // gives the exit code (negative: the values are wrong, the usage line and 2).
    BenchStart& mode(const char* flag, std::vector<const char*> values, std::function<int(char** values)> run);

    // Reads the command line and starts the library: -1 to go on to the
    // benchmarks, else the code to exit with.
    int start(int argc, char** argv);
    // Whether the command line holds a flag starting with `prefix`.
    bool given(const char* prefix) const;

private:
    struct Mode {
        std::string flag;
        std::vector<const char*> values;
        std::function<int(char**)> run;
    };
    // The argument refused (when given), then the usage line, on stderr; 2.
    int usage(const std::string& refused = "") const;
    std::string usageLine() const;

    std::string name_;
    std::vector<std::string> defaults_;
    double* seconds_ = nullptr;
    unsigned* seed_ = nullptr;
    std::vector<Mode> modes_;
    std::vector<std::string> given_;
};

// Runs the registered benchmarks (through `reporter` when given) and shuts the library down.
void runBenchmarks(benchmark::BenchmarkReporter* reporter = nullptr);

// "what: num/den" with `decimals` places; 0 when den is not above 0.
void printRatio(const std::string& what, double num, double den, int decimals);

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> v);

}  // namespace brunthe::bench
