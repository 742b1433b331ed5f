#pragma once
// A temporary resource folder of the program's own, set as the resource
// folder while it lives and removed at the end, for tests and benches that
// install libraries the way the build does (scrambled).

#include "elements/app_folders.h"
#include "elements/scrambled_file.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace qwtest {

struct ResFolder {
    explicit ResFolder(const std::string& prefix) {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()));
        std::filesystem::create_directories(path);
        SetAppFolder(AppFolderRes, path.string());
    }
    ~ResFolder() {
        SetAppFolder(AppFolderRes, "");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ResFolder(const ResFolder&) = delete;
    ResFolder& operator=(const ResFolder&) = delete;

    void WriteScrambled(const std::string& name, std::string text) {
        ScrambleBytes(text);
        std::ofstream out(path / name, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::filesystem::path path;
};

} // namespace qwtest
