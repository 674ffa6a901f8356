// A folder of its own for one test, removed with all it holds afterwards,
// also when the process ends inside the test (a death test's child ends by
// exit(), which runs no test destructor).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/velmora-test-XXXXXX";
        if (mkdtemp(pattern)) {
            path_ = pattern;
            held().paths.insert(path_);
        }
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        remove(path_);
        held().paths.erase(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    static void remove(const std::string& path) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Destroyed at exit, removing what no test destructor removed.
    struct Held {
        std::set<std::string> paths;
        ~Held() {
            for (const std::string& path : paths) remove(path);
        }
    };
    static Held& held() {
        static Held folders;
        return folders;
    }

    std::string path_;
};

// The names in a folder, sorted; none where it cannot be read.
inline std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
