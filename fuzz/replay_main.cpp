// SPDX-License-Identifier: MIT
// Replays saved inputs through a fuzz target without libFuzzer, so that the
// ordinary test suite (any compiler, with or without the sanitizers) runs
// every input the fuzzers have kept, crashes found earlier included.
//   NAME_replay [--corpus=FOLDER] [FILE | FOLDER]...
// Folders are read in name order; the empty input always runs first.  The
// target's corpus folder may not exist yet (no input saved so far); any other
// file or folder named must.  Each
// input gets a heap buffer of exactly its size, so that a read past its end
// is caught by AddressSanitizer in the sanitize build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// Optional in a target: called once before the first input, as libFuzzer does.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

namespace fs = std::filesystem;

bool replay(const fs::path &file) {
    std::ifstream in{file, std::ios::binary};
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        constexpr std::string_view corpus_option = "--corpus=";
        const std::string_view text{argv[i]};
        const bool corpus = text.starts_with(corpus_option);
        const fs::path arg{corpus ? text.substr(corpus_option.size()) : text};
        if (corpus && !fs::exists(arg)) continue;
        if (fs::is_directory(arg)) {
            std::vector<fs::path> found;
            for (const auto &entry : fs::directory_iterator{arg})
                if (entry.is_regular_file()) found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(arg);
        }
    }
    const auto empty = std::make_unique<std::uint8_t[]>(1);
    LLVMFuzzerTestOneInput(empty.get(), 0);
    int failed = 0;
    for (const auto &file : files) failed += replay(file) ? 0 : 1;
    std::fprintf(stderr, "replay: %zu saved inputs and the empty one ran\n", files.size() - failed);
    return failed == 0 ? 0 : 1;
}
