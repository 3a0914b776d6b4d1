#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// What reading one file printed: its lines for standard output and for
// standard error, and its exit status.
struct TFileReport {
    std::string Out, Err;
    int Status = 0;
};

// Reads Count files, file Index by Read(Index), in Jobs worker processes at
// once, and hands each report to Deliver in the order of the indexes, as soon
// as it and every report before it are in. Each worker is a copy of this
// process made before any file is read, so that what a file's reading changes
// in the process (its standard error, the libraries' message handlers) stays
// its own; a worker takes the next file not yet taken whenever it is free.
//
// A file whose worker ended without a report (killed, or crashed) gets
// Failed(Index, Why) in its place. With Jobs <= 1 or one file, everything runs
// in this process, in order.
//
// Files are first read in this process for up to ReadHereFirst, and workers
// are made only for the files left then: a short batch is over before a
// worker would have paid for its making.
void ReadInWorkers(std::size_t Count, int Jobs, std::chrono::milliseconds ReadHereFirst,
                   const std::function<TFileReport(std::size_t)>& Read,
                   const std::function<TFileReport(std::size_t, const std::string&)>& Failed,
                   const std::function<void(const TFileReport&)>& Deliver);
