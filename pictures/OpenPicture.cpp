#include "pictures/OpenPicture.h"

#include "base/Exception.h"
#include "pictures/ChunkCheck.h"
#include "pictures/PictureBytes.h"
#include "pictures/PlainBitmap.h"
#include "pictures/PngPicture.h"
#include "pictures/QtPictures.h"

#include <dlfcn.h>
#include <unistd.h>

#include <initializer_list>

namespace {

// The folder this program's file is in, from the system; empty when the system
// cannot tell (no /proc). Never the current folder: a module found there could
// be anyone's.
std::string ProgramFolder()
{
    for (std::size_t Size = 4096; Size <= 1 << 20; Size *= 4) {
        std::string Path(Size, '\0');
        const ssize_t Length = readlink("/proc/self/exe", Path.data(), Path.size());
        if (Length <= 0)
            return {};
        if (static_cast<std::size_t>(Length) < Path.size()) {
            Path.resize(static_cast<std::size_t>(Length));
            return Path.substr(0, Path.rfind('/'));
        }
    }
    return {};
}

// The Qt module's entry: beside the program in the build tree, in the
// program's own library folder once installed. Null, with Error set, when it
// cannot be loaded.
const TQtPictureReaders* LoadModule(std::string& Error)
{
    const std::string Folder = ProgramFolder();
    if (Folder.empty() || Folder.front() != '/') {
        Error = BARCODE_SCAN_MODULE " cannot be found: the system does not tell where this "
                                    "program is (/proc/self/exe)";
        return nullptr;
    }
    for (const char* Relative : {".", BARCODE_SCAN_MODULE_FOLDER}) {
        const std::string Path = Folder + "/" + Relative + "/" BARCODE_SCAN_MODULE;
        // Bound lazily: the module refers to some thousand functions of Qt's,
        // and looking each up at once takes longer than a picture's reading.
        void* Module = dlopen(Path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!Module) {
            if (access(Path.c_str(), F_OK) == 0) {
                Error = dlerror();
                return nullptr;
            }
            continue;
        }
        using TEntry = const TQtPictureReaders* (*)();
        if (const auto Entry = reinterpret_cast<TEntry>(dlsym(Module, QtPictureReadersEntry)))
            return Entry();
        Error = Path + " has no entry " + QtPictureReadersEntry;
        return nullptr;
    }
    Error = BARCODE_SCAN_MODULE " is not beside " + Folder + " nor in " + Folder + "/" +
            BARCODE_SCAN_MODULE_FOLDER;
    return nullptr;
}

std::string LoadError;

// The module's entry, loaded at the first call; null when it cannot be, with
// LoadError set to why.
const TQtPictureReaders* QtPictureReaders()
{
    static const TQtPictureReaders* const Readers = LoadModule(LoadError);
    return Readers;
}

} // namespace

std::unique_ptr<TPictureFile> OpenPicture(const std::string& File, bool PlainPngFirst,
                                          std::vector<std::string>& Messages)
{
    // A regular file is checked, and read when it is plain, without Qt;
    // standard input, a pipe or a device is read by Qt's readers, as a stream.
    if (File != "-") {
        if (auto Bytes = OpenRegularFile(File)) {
            if (const std::string Problem = ChunkedPictureProblem(*Bytes); !Problem.empty())
                RaisePictureError(File, Problem);
            if (auto Picture = OpenPlainBitmap(Bytes, File))
                return Picture;
            if (PlainPngFirst)
                if (auto Picture = ReadPlainPng(File))
                    return Picture;
        }
    }
    const TQtPictureReaders* Readers = QtPictureReaders();
    if (!Readers)
        throw EPictureReadersMissing("\"" + File + "\": cannot load Qt's picture readers (" +
                                     LoadError + ")");
    std::string Error;
    auto Picture = Readers->Open(File, Messages, Error);
    if (!Picture)
        throw Exception(Error);
    return Picture;
}
