/*
 * Helpers for tests that start desktop programs, partly as another user. Process questions are
 * answered from /proc: ChildrenOf and ProcessRuns both go through ReadStat, which reads a
 * process's stat text with ReadText. SessionUser decides once whom to run as, and its result then
 * supplies the command prefix and the change of owner. Most failures come back as an empty or
 * false result, so callers have to check.
 */
#include "tests/desktop/DesktopSupport.h"

#include <dirent.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "ostrelle-desktop-XXXXXX").string();
    // mkdtemp fills in the X's in place and creates the folder with mode 0700, so another user
    // gets in only after a HandOver. On failure the path stays empty, and the destructor then
    // removes nothing.
    if (mkdtemp(pattern.data())) FPath = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    if (!FPath.empty()) fs::remove_all(FPath, ignored);
}

std::string Hex(unsigned long value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int CountLines(const std::string& text) {
    const auto newlines = int(std::count(text.begin(), text.end(), '\n'));
    // "a\nb" has one newline plus an open last line, so 2; "a\n" gives 1 and empty text 0.
    return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::string ReadableLeakOptions(const fs::path& folder) {
    const char* options = std::getenv("LSAN_OPTIONS");
    if (!options) return {};
    std::string text = options;
    const std::string key = "suppressions=";
    if (const auto at = text.find(key); at != std::string::npos) {
        const auto from = at + key.size();
        // For "suppressions=/a/b.supp:verbosity=1", from is 13 and to is 22, so only the path is
        // replaced and the later options stay. Without a colon the path runs to the end.
        const auto to = text.find(':', from);
        const fs::path copy = folder / "lsan.supp";
        std::error_code failed;
        fs::copy_file(text.substr(from, to - from), copy, fs::copy_options::overwrite_existing,
                      failed);
        if (failed) return {};
        // The copy takes over the source's mode, which may shut other users out.
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        text.replace(from, to == std::string::npos ? std::string::npos : to - from, copy.string());
    }
    return text;
}

std::string ProgramPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

TSessionUser SessionUser() {
    TSessionUser user;
    user.Uid = geteuid();
    user.Gid = getegid();
    user.AsNobody = user.Uid == 0;
    if (!user.AsNobody) return user;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || ProgramPath("runuser").empty()) {
        // Uid and Gid are still root's here and AsNobody is set, so look at Problem before using
        // the rest.
        user.Problem = "running as root, and no way to become \"nobody\"";
        return user;
    }
    user.Uid = nobody->pw_uid;
    user.Gid = nobody->pw_gid;
    return user;
}

std::vector<std::string> TSessionUser::RunAs() const {
    if (!AsNobody) return {};
    return {ProgramPath("runuser"), "-u", "nobody", "--"};
}

bool TSessionUser::HandOver(const std::string& path) const {
    return !AsNobody || chown(path.c_str(), Uid, Gid) == 0;
}

namespace {
// The state letter and the parent of a process, from "pid (name) state ppid ...", whose name
// may hold blanks and brackets: the last ')' ends it. False when there is no such process.
bool ReadStat(const std::string& pid, std::string& state, pid_t& parent) {
    const std::string stat = ReadText("/proc/" + pid + "/stat");
    const size_t end = stat.rfind(')');
    // A process that is gone gives empty text, hence no bracket.
    if (end == std::string::npos) return false;
    std::istringstream rest(stat.substr(end + 1));
    return bool(rest >> state >> parent);
}
} // namespace

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        // Names that are not numbers, such as "self", become 0 and are skipped below.
        const pid_t candidate = pid_t(std::atol(entry->d_name));
        std::string state;
        pid_t parent = 0;
        if (candidate > 0 && ReadStat(entry->d_name, state, parent) && parent == pid &&
            state != "Z")
            children.push_back(candidate);
    }
    closedir(proc);
    return children;
}

bool ProcessRuns(pid_t pid) {
    std::string state;
    pid_t parent = 0;
    return ReadStat(std::to_string(pid), state, parent) && state != "Z";
}
