#pragma once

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
// Failed(Index, Why) in its place, and a new worker takes the place of the one
// that ended while files are left. Workers end with this process. With
// Jobs <= 1 or one file, everything runs in this process, in order.
//
// To be called before this process has started any thread, and so before any
// file is read here: a worker is a copy of this process's one thread, and a
// lock another thread held at the copy would stay held in the worker for
// ever (Qt's image conversion, for one, works on a pool of threads).
void ReadInWorkers(std::size_t Count, int Jobs, const std::function<TFileReport(std::size_t)>& Read,
                   const std::function<TFileReport(std::size_t, const std::string&)>& Failed,
                   const std::function<void(const TFileReport&)>& Deliver);
