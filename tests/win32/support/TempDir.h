/*
 * Creates a uniquely named folder on construction and deletes its whole tree on destruction;
 * copying is disabled so that two objects never own the same folder.
 */
#pragma once
// A temporary folder removed with everything in it when the object goes.

#include <cstdlib>
#include <filesystem>
#include <string>

class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelle-XXXXXX").string();
        // On failure FPath stays empty, and the destructor then removes nothing.
        if (mkdtemp(pattern.data())) FPath = pattern;
    }
    ~TTempDir() {
        std::error_code ignored;
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};
