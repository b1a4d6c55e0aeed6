// Opening a link: xdg-open is started with an argument vector, never through a shell, and
// is not left behind as a zombie child. A fake xdg-open on a private PATH records what it
// received.

#include "win32/Spawn.h"
#include "tests/win32/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

namespace {

class FakeXdgOpen : public ::testing::Test {
protected:
    void SetUp() override {
        FRecord = FDir.File("argv.txt");
        const std::string script = FDir.File("xdg-open");
        std::ofstream out(script);
        // Writes one argument per line, then renames, so the file appears complete.
        out << "#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_XDG_RECORD.part\"\n"
               "pwd >> \"$FAKE_XDG_RECORD.part\"\n"
               "mv \"$FAKE_XDG_RECORD.part\" \"$FAKE_XDG_RECORD\"\n";
        out.close();
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        FOldPath = path ? path : "";
        setenv("PATH", (FDir.Path().string() + ":" + FOldPath).c_str(), 1);
        setenv("FAKE_XDG_RECORD", FRecord.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", FOldPath.c_str(), 1);
        unsetenv("FAKE_XDG_RECORD");
    }

    // The lines the fake recorded; waits (bounded) for it to finish.
    std::vector<std::string> Recorded() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(FRecord) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(FRecord);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TTempDir FDir;
    std::string FRecord;
    std::string FOldPath;
};

TEST_F(FakeXdgOpen, HandsTheArgumentOverUnchanged) {
    const std::string tricky = "https://example.org/a b;echo hacked $(touch x) `id` 'q' \"d\"";
    EXPECT_EQ(ShellOpen("open", tricky.c_str(), ""), SHELL_STARTED);
    const auto lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], tricky);
    EXPECT_FALSE(std::filesystem::exists(FDir.File("x"))); // nothing was run by a shell
}

TEST_F(FakeXdgOpen, RunsInTheGivenFolder) {
    TTempDir other;
    EXPECT_EQ(ShellOpen("open", "mailto:someone@example.org", other.Path().c_str()), SHELL_STARTED);
    const auto lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "mailto:someone@example.org");
    EXPECT_EQ(std::filesystem::canonical(lines[1]), std::filesystem::canonical(other.Path()));
}

TEST_F(FakeXdgOpen, AWebAddressWithoutSchemeOpensAsHttp) {
    // The Setup dialog's link shows its address without a scheme.
    EXPECT_EQ(ShellOpen("open", "www.ostrelle.example", ""), SHELL_STARTED);
    const auto lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "http://www.ostrelle.example");
}

TEST_F(FakeXdgOpen, LeavesNoChildBehind) {
    EXPECT_EQ(ShellOpen(nullptr, "https://example.org", nullptr), SHELL_STARTED);
    Recorded();
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1); // nothing of ours to reap
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(FakeXdgOpen, MissingXdgOpenIsFileNotFound) {
    TTempDir empty;
    setenv("PATH", empty.Path().c_str(), 1);
    EXPECT_EQ(ShellOpen("open", "https://example.org", ""), SE_ERR_FNF);
}

TEST(ShellOpen, OnlyAWwwTextGetsAScheme) {
    const std::pair<const char*, const char*> cases[] = {
        {"www.ostrelle.example", "http://www.ostrelle.example"},
        {"WWW.Example.org/a", "http://WWW.Example.org/a"},
        {"https://www.example.org", "https://www.example.org"},
        {"http://www.example.org", "http://www.example.org"},
        {"mailto:www.someone@example.org", "mailto:www.someone@example.org"},
        {"www.", "www."}, // nothing after the prefix: no address
        {"wwwexample.org", "wwwexample.org"},
        {"/home/user/www.txt", "/home/user/www.txt"},
        {"www", "www"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(ShellOpenTarget(file), expected) << file;
}

TEST(ShellOpen, RefusesOtherOperationsAndEmptyFiles) {
    EXPECT_EQ(ShellOpen("print", "file.txt", ""), SE_ERR_NOASSOC);
    EXPECT_EQ(ShellOpen("open", "", ""), SE_ERR_FNF);
    EXPECT_EQ(ShellOpen("open", nullptr, ""), SE_ERR_FNF);
    EXPECT_FALSE(SpawnDetached({}));
}

} // namespace
