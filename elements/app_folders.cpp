/*
 * Holds each folder kind's path in a process-wide map under one mutex, so threads may set and read
 * folders at the same time.
 */
#include "elements/app_folders.h"

#include <map>
#include <mutex>

namespace {

std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}

std::map<int, std::string>& Folders() {
    static std::map<int, std::string> folders;
    return folders;
}

} // namespace

std::string GetAppFolder(int kind) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    auto it = Folders().find(kind);
    return it == Folders().end() ? std::string() : it->second;
}

void SetAppFolder(int kind, const std::string& path) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    if (path.empty()) {
        Folders().erase(kind);
        return;
    }
    // Example: "/opt/lib" is stored as "/opt/lib/"; a path that already ends in "/" is kept as it
    // is.
    Folders()[kind] = path.back() == '/' ? path : path + "/";
}
