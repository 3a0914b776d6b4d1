#include "cli/Workers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A worker says which file it takes before it reads it, so that a worker that
// dies is known to have died on that file. A report travels as its index, its
// status, and the lengths and bytes of its two texts.
struct TFrameHead {
    std::uint64_t Taken; // 1: a file taken; nothing else is sent with it
    std::uint64_t Index;
    std::int64_t Status;
    std::uint64_t OutSize, ErrSize;
};

bool WriteAll(int Handle, const void* Data, std::size_t Size)
{
    const auto* Bytes = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t Written = write(Handle, Bytes, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            return false;
        Bytes += Written;
        Size -= static_cast<std::size_t>(Written);
    }
    return true;
}

bool SendTaken(int Handle, std::size_t Index)
{
    const TFrameHead Head{1, Index, 0, 0, 0};
    return WriteAll(Handle, &Head, sizeof Head);
}

bool SendReport(int Handle, std::size_t Index, const TFileReport& Report)
{
    const TFrameHead Head{0, Index, Report.Status, Report.Out.size(), Report.Err.size()};
    return WriteAll(Handle, &Head, sizeof Head) &&
           WriteAll(Handle, Report.Out.data(), Report.Out.size()) &&
           WriteAll(Handle, Report.Err.data(), Report.Err.size());
}

// The bytes a worker has sent so far, cut into reports as they complete.
struct TWorker {
    pid_t Process = -1;
    int Handle = -1; // the reading end of its pipe; -1 once it has closed
    std::string Pending;
    std::optional<std::size_t> Reading; // the file taken and not yet reported

    // Moves each complete report out of Pending into Reports.
    void TakeReports(std::map<std::size_t, TFileReport>& Reports)
    {
        for (;;) {
            if (Pending.size() < sizeof(TFrameHead))
                return;
            TFrameHead Head;
            std::memcpy(&Head, Pending.data(), sizeof Head);
            const std::size_t Size = sizeof Head + Head.OutSize + Head.ErrSize;
            if (Pending.size() < Size)
                return;
            if (Head.Taken) {
                Reading = Head.Index;
                Pending.erase(0, Size);
                continue;
            }
            Reading.reset();
            TFileReport Report;
            Report.Status = static_cast<int>(Head.Status);
            Report.Out = Pending.substr(sizeof Head, Head.OutSize);
            Report.Err = Pending.substr(sizeof Head + Head.OutSize, Head.ErrSize);
            Reports[Head.Index] = std::move(Report);
            Pending.erase(0, Size);
        }
    }
};

std::string HowItEnded(pid_t Process)
{
    int Status = 0;
    while (waitpid(Process, &Status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(Status))
        return "the reading process was stopped by signal " + std::to_string(WTERMSIG(Status)) +
               " (" + strsignal(WTERMSIG(Status)) + ")";
    return "the reading process ended without a result";
}

// The workers' shared state: the next file to take, in memory every copy sees.
struct TQueue {
    std::atomic<std::size_t>* Next;
    std::size_t Count;
};

// Starts a worker that takes files from Queue and reads them until none is
// left. False when no process can be made.
bool StartWorker(std::vector<TWorker>& Workers, TQueue Queue,
                 const std::function<TFileReport(std::size_t)>& Read)
{
    const pid_t Parent = getpid();
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return false;
    const pid_t Process = fork();
    if (Process < 0) {
        close(Pipe[0]);
        close(Pipe[1]);
        return false;
    }
    if (Process == 0) {
        // A worker ends with its parent: one blocked on a pipe or a slow
        // device would otherwise stay for ever.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != Parent)
            _exit(1);
        close(Pipe[0]);
        for (const auto& Sibling : Workers)
            if (Sibling.Handle >= 0)
                close(Sibling.Handle);
        for (std::size_t Index; (Index = Queue.Next->fetch_add(1)) < Queue.Count;)
            if (!SendTaken(Pipe[1], Index) || !SendReport(Pipe[1], Index, Read(Index)))
                break;
        std::fflush(nullptr);
        _exit(0);
    }
    close(Pipe[1]);
    Workers.push_back({Process, Pipe[0], {}, std::nullopt});
    return true;
}

} // namespace

void ReadInWorkers(std::size_t Count, int Jobs, const std::function<TFileReport(std::size_t)>& Read,
                   const std::function<TFileReport(std::size_t, const std::string&)>& Failed,
                   const std::function<void(const TFileReport&)>& Deliver)
{
    if (Jobs <= 1 || Count <= 1) {
        for (std::size_t Index = 0; Index < Count; ++Index)
            Deliver(Read(Index));
        return;
    }
    // The next file to take, shared by the workers.
    void* Shared = mmap(nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (Shared == MAP_FAILED) {
        ReadInWorkers(Count, 1, Read, Failed, Deliver);
        return;
    }
    auto* Next = new (Shared) std::atomic<std::size_t>(0);

    const TQueue Queue{Next, Count};

    // What was written before must not be written again by every copy.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<TWorker> Workers;
    const std::size_t Wanted = std::min<std::size_t>(Count, Jobs);
    while (Workers.size() < Wanted && StartWorker(Workers, Queue, Read)) {
    }
    if (Workers.empty()) { // no process could be made: read here
        munmap(Shared, sizeof(std::atomic<std::size_t>));
        ReadInWorkers(Count, 1, Read, Failed, Deliver);
        return;
    }

    std::map<std::size_t, TFileReport> Reports;
    std::size_t Delivered = 0;
    const auto DeliverReady = [&] {
        for (auto Ready = Reports.find(Delivered); Ready != Reports.end();
             Ready = Reports.find(Delivered)) {
            Deliver(Ready->second);
            Reports.erase(Ready);
            ++Delivered;
        }
    };
    // A worker that ends is reaped at once, and the file it was reading told
    // how it ended. Another takes its place while files are left: each death
    // costs at most the file being read, and a worker killed from outside
    // before taking one costs nothing, up to as many replacements as files.
    std::size_t Replacements = 0;
    const auto Ended = [&](TWorker& Worker) {
        close(Worker.Handle);
        Worker.Handle = -1;
        const std::string How = HowItEnded(Worker.Process);
        Worker.Process = -1;
        if (Worker.Reading)
            Reports.try_emplace(*Worker.Reading, Failed(*Worker.Reading, How));
        Worker.Reading.reset();
    };
    std::vector<pollfd> Watched;
    std::vector<std::size_t> WatchedWorkers;
    for (;;) {
        Watched.clear();
        WatchedWorkers.clear();
        for (std::size_t I = 0; I < Workers.size(); ++I)
            if (Workers[I].Handle >= 0) {
                Watched.push_back({Workers[I].Handle, POLLIN, 0});
                WatchedWorkers.push_back(I);
            }
        if (Watched.empty())
            break;
        if (poll(Watched.data(), Watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        std::size_t Lost = 0;
        for (std::size_t I = 0; I < Watched.size(); ++I) {
            if (Watched[I].revents == 0)
                continue;
            TWorker& Worker = Workers[WatchedWorkers[I]];
            char Chunk[1 << 16];
            const ssize_t Got = read(Worker.Handle, Chunk, sizeof Chunk);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0) {
                Ended(Worker);
                ++Lost;
                continue;
            }
            Worker.Pending.append(Chunk, static_cast<std::size_t>(Got));
            Worker.TakeReports(Reports);
        }
        DeliverReady();
        for (; Lost > 0 && Next->load() < Count && Replacements < Count; --Lost, ++Replacements)
            if (!StartWorker(Workers, Queue, Read))
                break;
    }

    // Every worker has ended; files that no worker took were left when the
    // last ended and no other could be made.
    for (auto& Worker : Workers)
        if (Worker.Process >= 0)
            Ended(Worker);
    for (; Delivered < Count; ++Delivered) {
        const auto Found = Reports.find(Delivered);
        Deliver(Found != Reports.end()
                    ? Found->second
                    : Failed(Delivered, "not read: every reading process had ended"));
    }
    munmap(Shared, sizeof(std::atomic<std::size_t>));
}
