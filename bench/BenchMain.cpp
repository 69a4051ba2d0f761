/*
 * Collects a bench's own options through chained setters, then lets start() sort the command line
 * in one pass: own flags are written straight into the caller's variables, a complete mode runs
 * and ends the start, and the rest goes to the benchmark library behind the defaults. The setters
 * keep pointers, so those variables must still exist when start() runs, and given() finds nothing
 * until start() has filled its list. After a -1 the caller registers its benchmarks and calls
 * runBenchmarks(), which also shuts the library down.
 */
#include "BenchMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files.h"
#include "Log.h"

namespace brunthe::bench {

BenchStart::BenchStart(const char* name, std::vector<std::string> defaults)
    : name_(name), defaults_(std::move(defaults)) {
    defaults_.push_back("--benchmark_color=false");  // plain text: the output is read by scripts
}

BenchStart& BenchStart::seconds(double& s) {
    seconds_ = &s;
    return *this;
}

BenchStart& BenchStart::seed(unsigned& n) {
    seed_ = &n;
    return *this;
}

BenchStart& BenchStart::mode(const char* flag, std::vector<const char*> values, std::function<int(char**)> run) {
    modes_.push_back({flag, std::move(values), std::move(run)});
    return *this;
}

int BenchStart::usage(const std::string& refused) const {
    if (!refused.empty()) std::fprintf(stderr, "%s: refused argument '%s'\n", name_.c_str(), refused.c_str());
    std::fprintf(stderr, "%s\n", usageLine().c_str());
    return 2;
}

std::string BenchStart::usageLine() const {
    std::string line = "usage: " + name_;
    if (seconds_) line += " [--seconds S]";
    if (seed_) line += " [--seed N]";
    line += " [--benchmark_...]";
    for (auto& m : modes_) {
        line += " | " + m.flag;
        for (const char* v : m.values) line += std::string(" ") + v;
    }
    return line;
}

bool BenchStart::given(const char* prefix) const {
    return std::any_of(given_.begin(), given_.end(),
                       [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
}

int BenchStart::start(int argc, char** argv) {
    Log::setSink({});
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("BRUNTHE_CONTENT")) Files::setContentFolder(BRUNTHE_SOURCE_CONTENT);
    const bool ownFlagsOnly = seconds_ || seed_;
    // These pointers lead into defaults_ and argv, so defaults_ must not change before Initialize
    // has read them.
    std::vector<char*> args{argv[0]};
    for (auto& d : defaults_) args.push_back(d.data());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            // Ours, then the benchmark library's flags (it prints them and exits 0).
            std::printf("%s\n\nthe benchmark library's flags:\n", usageLine().c_str());
            std::fflush(stdout);
            char help[] = "--help";
            char* helpArgs[] = {argv[0], help, nullptr};
            int two = 2;
            benchmark::Initialize(&two, helpArgs);
            return 0;
        }
        given_.push_back(a);
        auto m = std::find_if(modes_.begin(), modes_.end(), [&](const Mode& x) { return x.flag == a; });
        // A mode runs only when all its values are there: with two values and the flag at index 1,
        // argc must be at least 4. With fewer, the flag falls through and is treated like any
        // other argument.
        if (m != modes_.end() && i + static_cast<int>(m->values.size()) < argc) {
            int code = m->run(argv + i + 1);
            return code < 0 ? usage() : code;
        }
        if (seconds_ && a == "--seconds" && i + 1 < argc)
            *seconds_ = std::atof(argv[++i]);
        else if (seed_ && a == "--seed" && i + 1 < argc)
            *seed_ = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (!ownFlagsOnly || a.rfind("--benchmark_", 0) == 0)
            args.push_back(argv[i]);
        else
            return usage(a);
    }
    // atof turns text that is no number into 0, so this refuses "--seconds abc" as well; the
    // negated test also catches NaN.
    if (seconds_ && !(*seconds_ > 0)) return usage("--seconds " + std::to_string(*seconds_));
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    // Initialize takes the flags it knows out of args and lowers n, so what remains besides the
    // program name is unknown to the library.
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
    return -1;
}

void runBenchmarks(benchmark::BenchmarkReporter* reporter) {
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

void printRatio(const std::string& what, double num, double den, int decimals) {
    std::printf("%s: %.*f\n", what.c_str(), decimals, den > 0 ? num / den : 0.0);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    // Sorts its own copy, so the caller's order stays: 3, 1, 2, 10 becomes 1, 2, 3, 10 and gives
    // 2.5.
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace brunthe::bench
