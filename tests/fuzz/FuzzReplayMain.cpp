// Runs a fuzz target once over each file named on the command line, or in a
// folder named there, so that the normal test build replays the regression
// inputs that fuzzing found without needing libFuzzer.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int argc, char** argv)
{
    int Inputs = 0;
    for (int I = 1; I < argc; ++I) {
        std::vector<std::filesystem::path> Files;
        if (std::filesystem::is_directory(argv[I])) {
            for (const auto& Entry : std::filesystem::directory_iterator(argv[I]))
                Files.push_back(Entry.path());
        } else {
            Files.push_back(argv[I]);
        }
        for (const auto& File : Files) {
            std::ifstream Stream(File, std::ios::binary);
            const std::vector<std::uint8_t> Bytes((std::istreambuf_iterator<char>(Stream)), {});
            LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
            ++Inputs;
        }
    }
    std::printf("replayed %d inputs\n", Inputs);
    return Inputs > 0 ? 0 : 1;
}
