/*
 * Opens a library file, indexes its models and reads one model's text on demand into a library
 * object. Open rebuilds the index only when the name changes or the last build failed, and
 * BuildIndex reports syntax or open failures through the library reporter, leaving an empty index
 * behind. ReadBlock reads the file again for each model and cuts the model out by the offsets
 * stored in the index. LoadModel joins the two, and a model whose text fails is reported once per
 * build of the index.
 */
#include "elements/template_library.h"

#include "elements/library_reporter.h"
#include "elements/scrambled_file.h"
#include "platform/numbers.h"

ELTemplateLibrary::ELTemplateLibrary(std::string name) : objectName(std::move(name)) {
    // With an empty name no root object is made, so root stays null.
    if (!objectName.empty()) CreateRootObject();
}

ELTemplateLibrary::~ELTemplateLibrary() = default;

void ELTemplateLibrary::CreateRootObject() {
    root = std::make_unique<LibraryObject>(objectName);
    root->BindTemplate(nullptr);
}

std::unique_ptr<LibraryObject> ELTemplateLibrary::NewObject() const {
    auto object = std::make_unique<LibraryObject>(objectName);
    object->BindTemplate(nullptr);
    return object;
}

void ELTemplateLibrary::ReportSyntaxError(const std::string& libraryPath, const std::string& text) {
    GetLibraryReporter().ShowMessage("Error in file: " + libraryPath + "\n" + text);
}

int ELTemplateLibrary::Open(const std::string& name) {
    // A repeat call returns at once only when the last build under this name succeeded; a failed
    // index is rebuilt on every call.
    if (name == fileName && indexed == 1) return indexed;
    fileName = name;
    // Forgetting the reported models lets their errors show again after a new build.
    reported_.clear();
    indexed = BuildIndex();
    // After a failure the name is dropped, so BuildIndex on its own returns 0 until Open succeeds.
    if (!indexed) fileName.clear();
    return indexed;
}

int ELTemplateLibrary::BuildIndex() {
    ClearIndex();
    if (fileName.empty()) return 0;
    path = LibraryPath(GetFolder());
    try {
        ScrambledFileReader reader(path);
        if (!reader.opened) {
            if (reader.tooLarge) {
                // A library cut at the limit would lose models without a word.
                GetLibraryReporter().ShowMessage(
                    qw::CFormat("The library file %s is larger than %zu bytes and cannot be read",
                                path.c_str(), kScrambledFileLimit));
                ClearIndex();
                return 0;
            }
            // Any other open failure goes to the handler below and is reported as "Unable to open
            // file".
            throw EL_LibException(1);
        }
        ScanText(reader.buffer);
        return 1;
    } catch (const BadSyntax& e) {
        ReportSyntaxError(path, e.message + e.detail);
    } catch (const EL_LibException&) {
        GetLibraryReporter().ShowMessage(qw::CFormat("Unable to open file %s", path.c_str()));
    }
    ClearIndex();
    return 0;
}

bool ELTemplateLibrary::ReadBlock(int i, std::string& text) const {
    if (i < 0 || i >= count) return false;
    ScrambledFileReader reader(path);
    if (!reader.opened) return false;
    // The file is read afresh, so the stored offsets are checked against its current length: start
    // 10 and end 40 in a 30-byte file give false.
    if (ends[i] < starts[i] || static_cast<std::size_t>(ends[i]) > reader.length) return false;
    text = reader.buffer.substr(static_cast<std::size_t>(starts[i]),
                                static_cast<std::size_t>(ends[i] - starts[i]));
    return true;
}

bool ELTemplateLibrary::LoadModel(LibraryObject* object, const std::string& modelName) {
    int i = FindModel(modelName);
    if (i < 0 || !object) return false;
    std::string text;
    if (!ReadBlock(i, text)) return false;
    std::string errors;
    if (object->ParseModel(&text, errors)) return true;
    lastErrors = errors;
    // insert reports true only the first time a name is added, so a model that keeps failing is
    // shown once, while lastErrors is updated on every failure.
    if (reported_.insert(modelName).second) ReportSyntaxError(path, errors);
    return false;
}
