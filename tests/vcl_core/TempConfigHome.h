/*
 * Gives each test its own configuration root through the environment. SetUp has to run first,
 * because the path, read and write helpers all build on FRoot, which it fills; a derived fixture
 * that overrides SetUp or TearDown must call these versions too.
 */
#pragma once
// A fresh XDG_CONFIG_HOME for one test: a temporary folder that is removed afterwards, with
// the variable's old value put back. Shared by the core and the settings tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

class TempConfigHome : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied because a later setenv may invalidate getenv's pointer. An unset
        // variable leaves FOldValue empty, which TearDown tells apart from one set to "".
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            FOldValue = old;
        }
        // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards
        // holds the real path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ostrelle-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FRoot = pattern;
        ::setenv("XDG_CONFIG_HOME", FRoot.c_str(), 1);
    }

    void TearDown() override {
        if (FOldValue) {
            ::setenv("XDG_CONFIG_HOME", FOldValue->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        // With an error code remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
    }

    std::string Folder() const { return FRoot + "/ostrelle"; }
    std::string FilePath() const { return Folder() + "/user.reg"; }
    bool FileExists() const { return std::filesystem::exists(FilePath()); }

    std::string ReadStoreFile() const { return ReadFileText(FilePath()); }

    // The file's bytes; "" when it cannot be read.
    static std::string ReadFileText(const std::string& path) {
        std::string text;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
                text.append(buffer, n);
            }
            std::fclose(file);
        }
        return text;
    }

    // Creates the folder when needed and replaces the earlier content; binary mode keeps the bytes
    // as given.
    void WriteStoreFile(const std::string& text) const {
        std::filesystem::create_directories(Folder());
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::string FRoot;

private:
    std::optional<std::string> FOldValue;
};
