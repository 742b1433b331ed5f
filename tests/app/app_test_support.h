#pragma once
// A temporary folder and a small install tree for the application's tests.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace apptest {

namespace fs = std::filesystem;

struct TempFolder {
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "qw-app-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        // Read-only libraries are removed with their folder: only the folder's
        // own permissions matter.
        fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Str() const { return path.string() + "/"; }
    fs::path path;
};

inline void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A PDF file the printing wrote: more than a header, starting as a PDF does.
inline bool IsPdf(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 1000 &&
           ReadText(file).rfind("%PDF-", 0) == 0;
}

// An install tree with the shipped libraries: libBackup/Chip2.00/Marrowind.lib,
// libBackup/VCO/Vcos.lib and searchOrder.txt, libBackup/OpAmp/user.lib and a
// loose file directly in libBackup/ (never copied).
inline void MakeInstallTree(const fs::path& install) {
    WriteText(install / "libBackup/Chip2.00/Marrowind.lib", "shipped chips\n");
    WriteText(install / "libBackup/VCO/Vcos.lib", "shipped vcos\n");
    WriteText(install / "libBackup/VCO/searchOrder.txt", "Vcos\n");
    WriteText(install / "libBackup/OpAmp/user.lib", "shipped user library\n");
    WriteText(install / "libBackup/README", "loose\n");
    fs::create_directories(install / "res");
    fs::create_directories(install / "bin");
}

} // namespace apptest
