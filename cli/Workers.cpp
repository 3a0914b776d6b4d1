#include "cli/Workers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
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

    // What was written before must not be written again by every copy.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<TWorker> Workers;
    for (std::size_t Started = 0; Started < std::min<std::size_t>(Count, Jobs); ++Started) {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            break;
        const pid_t Process = fork();
        if (Process < 0) {
            close(Pipe[0]);
            close(Pipe[1]);
            break;
        }
        if (Process == 0) {
            close(Pipe[0]);
            for (const auto& Sibling : Workers)
                close(Sibling.Handle);
            for (std::size_t Index; (Index = Next->fetch_add(1)) < Count;)
                if (!SendTaken(Pipe[1], Index) || !SendReport(Pipe[1], Index, Read(Index)))
                    break;
            std::fflush(nullptr);
            _exit(0);
        }
        close(Pipe[1]);
        Workers.push_back({Process, Pipe[0], {}, std::nullopt});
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
    std::vector<pollfd> Watched;
    std::vector<TWorker*> WatchedWorkers;
    for (;;) {
        Watched.clear();
        WatchedWorkers.clear();
        for (auto& Worker : Workers)
            if (Worker.Handle >= 0) {
                Watched.push_back({Worker.Handle, POLLIN, 0});
                WatchedWorkers.push_back(&Worker);
            }
        if (Watched.empty())
            break;
        if (poll(Watched.data(), Watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t I = 0; I < Watched.size(); ++I) {
            if (Watched[I].revents == 0)
                continue;
            TWorker& Worker = *WatchedWorkers[I];
            char Chunk[1 << 16];
            const ssize_t Got = read(Worker.Handle, Chunk, sizeof Chunk);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0) {
                close(Worker.Handle);
                Worker.Handle = -1;
                continue;
            }
            Worker.Pending.append(Chunk, static_cast<std::size_t>(Got));
            Worker.TakeReports(Reports);
        }
        DeliverReady();
    }

    // Every worker has ended. The file of one that ended while reading it is
    // told how it ended; files that no worker took were left when all ended.
    for (auto& Worker : Workers) {
        if (Worker.Handle >= 0)
            close(Worker.Handle);
        const std::string Ended = HowItEnded(Worker.Process);
        if (Worker.Reading)
            Reports.try_emplace(*Worker.Reading, Failed(*Worker.Reading, Ended));
    }
    for (; Delivered < Count; ++Delivered) {
        const auto Found = Reports.find(Delivered);
        Deliver(Found != Reports.end()
                    ? Found->second
                    : Failed(Delivered, "not read: every reading process had ended"));
    }
    munmap(Shared, sizeof(std::atomic<std::size_t>));
}
