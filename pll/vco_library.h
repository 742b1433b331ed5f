#pragma once
// External VCOs in plain-text model libraries: every ".lib" file of the VCO
// library folder holds models in the library model language, one block per
// VCO. This reads one model into a VCO data record (keys, defaults, units and
// checks), and keeps beside each library a short-form cache (".sfm") of one
// summary per model, so that choosing a VCO does not parse every library;
// "searchOrder.txt" may fix the order in which libraries are searched.

#include "elements/library_index.h"
#include "pll/vco_shortform.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class VCOContext;
class PLLContext;

class VCOLibManager : public YALibraryManager {
public:
    // The name that stands for a chip's on-chip VCO; it has no file.
    static constexpr const char* kIntegratedLibrary = "Vey_Integrated";

    void BeforeScan() override;
    std::string GetFolder() const override;

    // Reads the named model of `library` into `record`: 1 when it was found,
    // read and parsed; 0 otherwise.
    static int ReadModel(const std::string& name, YALibraryManager& library, VCOContext& record);
    // Parses one model text into `record`: 1 on success, 0 after a reported
    // syntax error. Without a library file (a text from elsewhere) the
    // BadSyntax is passed on to the caller instead of being reported.
    static int ParseModel(const std::string& text, VCOContext& record, YALibraryManager& library);
};

// The VCO library folder and its short-form caches.
class VCOLibraryFolder {
public:
    explicit VCOLibraryFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Shows progress ("Compiling library: ...", "Searching library: ...").
    std::function<void(const std::string&)> status;

    // The titles of the folder's libraries (files "*.lib", in name order).
    std::vector<std::string> LibraryTitles() const;
    // The titles in search order: those named in "searchOrder.txt" first, in
    // its order, then the others.
    std::vector<std::string> SearchOrder() const;
    // Compiles the cache of one library and writes it beside the library, or
    // in the user's cache folder when that fails. False when it could be
    // written nowhere.
    bool CompileLibrary(const std::string& title);
    // Compiles every cache that is missing or older than its library.
    void UpdateShortformCaches();
    // The summaries of one library from its current cache, compiling it first
    // when it is missing, stale or damaged; each carries the library title.
    std::vector<VCOShortform> ReadShortforms(const std::string& title);
    // The VCOs of all libraries, in search order, whose options share a bit
    // with `optionsMask` and that can serve `req`.
    std::vector<VCOShortform> LoadLibraries(const PLLContext& req, int optionsMask, bool checkVoltage);

    std::filesystem::path LibraryPath(const std::string& title) const { return folder_ / (title + ".lib"); }

private:
    std::vector<std::uint8_t> Compile(const std::string& title);
    bool ParseCache(const std::vector<std::uint8_t>& bytes, const std::string& title,
                    std::vector<VCOShortform>& out) const;
    void Status(const std::string& text) const {
        if (status) status(text);
    }

    std::filesystem::path folder_;
};
