#include "cli/Workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file's report: its index and the process that read it.
TFileReport ReportOf(std::size_t Index)
{
    return {std::to_string(Index) + " " + std::to_string(getpid()), "",
            static_cast<int>(Index % 3)};
}

struct TRun {
    std::vector<std::string> Out;
    std::vector<int> Status;
    std::vector<pid_t> Readers;
};

TRun Batch(std::size_t Count, int Jobs,
           const std::function<TFileReport(std::size_t)>& Read = ReportOf)
{
    TRun Result;
    ReadInWorkers(
        Count, Jobs, Read,
        [](std::size_t Index, const std::string& Why) {
            return TFileReport{std::to_string(Index) + " failed", Why, 2};
        },
        [&](const TFileReport& Report) {
            Result.Out.push_back(Report.Out);
            Result.Status.push_back(Report.Status);
            const auto Space = Report.Out.find(' ');
            Result.Readers.push_back(
                Report.Err.empty() ? static_cast<pid_t>(std::stol(Report.Out.substr(Space + 1)))
                                   : 0);
        });
    return Result;
}

TEST(ReadInWorkers, ReportsComeInTheOrderOfTheFilesFromWhereverTheyWereRead)
{
    // Files that take longer the earlier they come, so that workers finish
    // them out of order.
    const auto Slow = [](std::size_t Index) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (12 - Index)));
        return ReportOf(Index);
    };
    const TRun Parallel = Batch(12, 3, Slow);
    ASSERT_EQ(Parallel.Out.size(), 12u);
    for (std::size_t Index = 0; Index < 12; ++Index) {
        EXPECT_EQ(Parallel.Out[Index].substr(0, Parallel.Out[Index].find(' ')),
                  std::to_string(Index));
        EXPECT_EQ(Parallel.Status[Index], static_cast<int>(Index % 3));
        EXPECT_NE(Parallel.Readers[Index], getpid()) << "read in a worker";
    }

    for (const pid_t Reader : Batch(5, 1).Readers)
        EXPECT_EQ(Reader, getpid()) << "one job: read here";
    EXPECT_EQ(Batch(1, 4).Readers, std::vector<pid_t>{getpid()}) << "one file: read here";
    EXPECT_TRUE(Batch(0, 4).Out.empty());
}

TEST(ReadInWorkers, AWorkerThatDiesCostsOnlyTheFileItWasReading)
{
    const auto DiesOnFour = [](std::size_t Index) {
        if (Index == 4)
            raise(SIGKILL);
        return ReportOf(Index);
    };
    const TRun Run6 = Batch(6, 2, DiesOnFour);
    ASSERT_EQ(Run6.Out.size(), 6u);
    for (const std::size_t Index : {0, 1, 2, 3, 5})
        EXPECT_EQ(Run6.Out[Index].substr(0, 1), std::to_string(Index));
    EXPECT_EQ(Run6.Out[4], "4 failed");
    EXPECT_EQ(Run6.Status[4], 2);

    // When every worker dies, new ones take their places: the files after
    // them are still read.
    const TRun FirstTwoDie = Batch(10, 2, [](std::size_t Index) {
        if (Index < 2)
            raise(SIGKILL);
        return ReportOf(Index);
    });
    ASSERT_EQ(FirstTwoDie.Out.size(), 10u);
    EXPECT_EQ(FirstTwoDie.Out[0], "0 failed");
    EXPECT_EQ(FirstTwoDie.Out[1], "1 failed");
    for (std::size_t Index = 2; Index < 10; ++Index) {
        EXPECT_TRUE(FirstTwoDie.Out[Index].starts_with(std::to_string(Index) + " "))
            << FirstTwoDie.Out[Index];
        EXPECT_NE(FirstTwoDie.Readers[Index], getpid()) << "read in a worker";
    }

    // A file that kills every worker that reads it costs only itself, each time.
    const TRun AllDie = Batch(5, 2, [](std::size_t) -> TFileReport {
        raise(SIGKILL);
        return {};
    });
    ASSERT_EQ(AllDie.Out.size(), 5u);
    for (std::size_t Index = 0; Index < 5; ++Index)
        EXPECT_EQ(AllDie.Out[Index], std::to_string(Index) + " failed");
}

// Whether Process has gone: ended and reaped, or a zombie waiting for init.
bool HasEnded(pid_t Process)
{
    FILE* Stat = std::fopen(("/proc/" + std::to_string(Process) + "/stat").c_str(), "r");
    if (!Stat)
        return true;
    char State = 0;
    const bool Read = std::fscanf(Stat, "%*d (%*[^)]) %c", &State) == 1;
    std::fclose(Stat);
    return Read && State == 'Z';
}

TEST(ReadInWorkers, WorkersEndWithTheirParent)
{
    int Pids[2];
    ASSERT_EQ(pipe(Pids), 0);
    const pid_t Parent = fork();
    ASSERT_GE(Parent, 0);
    if (Parent == 0) {
        // Three workers, each blocked for ever on its file, as on a pipe no
        // one writes.
        close(Pids[0]);
        Batch(3, 3, [&](std::size_t) -> TFileReport {
            const pid_t Self = getpid();
            (void)!write(Pids[1], &Self, sizeof Self);
            for (;;)
                pause();
        });
        _exit(0);
    }
    close(Pids[1]);
    std::vector<pid_t> Workers(3);
    for (pid_t& Worker : Workers)
        ASSERT_EQ(read(Pids[0], &Worker, sizeof Worker), static_cast<ssize_t>(sizeof Worker));
    close(Pids[0]);
    ASSERT_EQ(kill(Parent, SIGTERM), 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Parent, &Status, 0), Parent);
    for (const pid_t Worker : Workers) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!HasEnded(Worker) && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(HasEnded(Worker)) << "worker " << Worker << " outlived its parent";
        kill(Worker, SIGKILL); // never leave one behind, even when the test fails
    }
}

} // namespace
