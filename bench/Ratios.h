#pragma once

// A benchmark main that prints, after the usual table, each benchmark's median
// time as a ratio to another one (its floor or its peer), so that nobody has
// to divide by hand.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Bench {

struct TRatio {
    std::string Subject;   // benchmark name
    std::string Reference; // benchmark name
    std::string Meaning;   // how to read Subject / Reference
};

class TMedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const auto& Run : Runs)
            if (Run.run_type == Run::RT_Aggregate && Run.aggregate_name == "median")
                Medians[NameOf(Run)] = Run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(Runs);
    }
    std::map<std::string, double> Medians;

  private:
    // "Name/Argument", without the repetition count.
    static std::string NameOf(const Run& Run)
    {
        const auto& Name = Run.run_name;
        return Name.args.empty() ? Name.function_name : Name.function_name + "/" + Name.args;
    }
};

inline int RunWithRatios(int argc, char** argv, const std::vector<TRatio>& Ratios)
{
    benchmark::Initialize(&argc, argv);
    TMedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nMedian ratios (in one run on this machine):\n");
    for (const auto& Ratio : Ratios) {
        const auto Subject = Reporter.Medians.find(Ratio.Subject);
        const auto Reference = Reporter.Medians.find(Ratio.Reference);
        if (Subject == Reporter.Medians.end() || Reference == Reporter.Medians.end())
            continue;
        std::printf("  %-32s / %-32s = %8.3f  (%s)\n", Ratio.Subject.c_str(),
                    Ratio.Reference.c_str(), Subject->second / Reference->second,
                    Ratio.Meaning.c_str());
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace Bench
