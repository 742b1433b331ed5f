#include "elements/scrambled_file.h"

#include "elements/app_folders.h"

#include <filesystem>
#include <fstream>

void ScrambleBytes(std::uint8_t* data, std::size_t n) {
    std::uint64_t key = kScrambleSeed;
    for (std::size_t i = 0; i < n; ++i) {
        key = (key * kScrambleMultiplier) % kScrambleModulus;
        data[i] ^= static_cast<std::uint8_t>(key & 0xFF);
    }
}

namespace {

// A bare name lies in the resource folder; a caller that names the file in
// full (a document or a wizard given its own folder) means that file.
std::string ResolveScrambledPath(const std::string& fileName) {
    if (std::filesystem::path(fileName).is_absolute()) return fileName;
    return GetAppFolder(AppFolderRes) + fileName;
}

} // namespace

ScrambledFileReader::ScrambledFileReader(const std::string& fileName) : path(ResolveScrambledPath(fileName)) {
    Open();
}

bool ScrambledFileReader::Open() {
    stream.reset();
    opened = false;
    tooLarge = false;
    buffer.clear();
    length = 0;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    if (static_cast<std::uint64_t>(size) > kScrambledFileLimit) {
        tooLarge = true;
        return false;
    }
    buffer.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(buffer.data(), size)) {
        buffer.clear();
        return false;
    }
    length = buffer.size();
    ScrambleBytes(buffer);
    stream = std::make_unique<CharStream>(buffer);
    opened = true;
    return true;
}
