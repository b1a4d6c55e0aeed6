// Replays every committed fuzz input (seeds and the crashes found) through the same entry
// the fuzzer runs, so a plain or sanitizer build re-checks them on every test run.

#include "tests/fuzz/FuzzEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TTarget {
    const char* Name; // also the corpus folder's name
    int (*Entry)(const uint8_t*, size_t);
};

constexpr TTarget Targets[] = {
    {"regfile", FuzzRegFile},         {"bmp", FuzzBmp},   {"jpeg", FuzzJpeg},
    {"formpicture", FuzzFormPicture}, {"wave", FuzzWave},
};

struct TCorpusFile {
    TTarget Target;
    fs::path Path;
};

// Shown by the test runner in place of the object's bytes.
void PrintTo(const TCorpusFile& file, std::ostream* out) { *out << file.Path.string(); }

fs::path CorpusRoot() { return fs::path(OSTRELLE_FUZZ_CORPUS_DIR); }

std::vector<fs::path> FilesOf(const TTarget& target) {
    std::vector<fs::path> files;
    const fs::path folder = CorpusRoot() / target.Name;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<TCorpusFile> AllCorpusFiles() {
    std::vector<TCorpusFile> all;
    for (const TTarget& target : Targets)
        for (fs::path& file : FilesOf(target)) all.push_back({target, std::move(file)});
    return all;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Test names allow letters, digits and underscores only.
std::string TestName(const testing::TestParamInfo<TCorpusFile>& info) {
    std::string name =
        std::string(info.param.Target.Name) + "_" + info.param.Path.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

class FuzzCorpus : public testing::TestWithParam<TCorpusFile> {};

TEST_P(FuzzCorpus, RunsCleanly) {
    const TCorpusFile& file = GetParam();
    const std::vector<uint8_t> bytes = ReadAll(file.Path);
    // An empty vector may have no storage; the entries take a pointer and a length.
    const uint8_t none = 0;
    EXPECT_EQ(file.Target.Entry(bytes.empty() ? &none : bytes.data(), bytes.size()), 0)
        << file.Path;
}

INSTANTIATE_TEST_SUITE_P(Replay, FuzzCorpus, testing::ValuesIn(AllCorpusFiles()), TestName);

TEST(FuzzCorpusFolders, EveryTargetHasSeeds) {
    for (const TTarget& target : Targets)
        EXPECT_FALSE(FilesOf(target).empty()) << "no inputs under " << (CorpusRoot() / target.Name);
}

// The entries themselves must accept nothing at all.
TEST(FuzzEntries, AcceptEmptyInput) {
    const uint8_t none = 0;
    for (const TTarget& target : Targets) EXPECT_EQ(target.Entry(&none, 0), 0) << target.Name;
}

} // namespace
