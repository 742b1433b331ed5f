/*
 * Loads a formatted page and writes it back out. LoadFile reads the whole file into fileData and
 * passes an archive over it to Serialize. On loading, Serialize hands the bytes to SetRtf, which
 * parses them into text. Every path that replaces the text ends in ShowLoaded, so the page view
 * marks links if asked and all views redraw.
 */
#include "framework/rich_edit_doc.h"

#include "platform/archive.h"
#include "platform/files.h"
#include "platform/rtf_writer.h"

#include <exception>

bool YARichEditDoc::LoadFile(const std::filesystem::path& path) {
    // Clearing first means a failed load or an empty path never leaves an earlier file's bytes
    // behind.
    fileData.clear();
    if (!path.empty()) {
        try {
            fileData = qw::ReadFileBytes(path, kMaxFileBytes);
        } catch (const std::exception&) {
            fileData.clear();
            DeleteContents();
            ShowLoaded();
            return false;
        }
        qw::Archive archive(fileData, path.string());
        Serialize(archive);
        // The result is true even when the bytes were not RTF, because SetRtf then shows them as
        // plain text.
        return true;
    }
    DeleteContents();
    ShowLoaded();
    return false;
}

qw::RtfReadResult YARichEditDoc::SetRtf(std::string_view rtf) {
    qw::RtfReadResult r = qw::ReadRtf(rtf, text);
    if (r.status == qw::RtfReadResult::NotRtf) {
        // Whatever ReadRtf put into text is discarded, and the raw bytes are shown with the
        // default character format.
        text.Clear();
        text.AppendUtf8(std::string(rtf), qw::CharFormat{});
    }
    ShowLoaded();
    return r;
}

void YARichEditDoc::Serialize(qw::Archive& archive) {
    if (archive.IsStoring()) {
        std::string rtf = qw::WriteRtf(text);
        archive.WriteBytes(rtf.data(), rtf.size());
        return;
    }
    std::string bytes(archive.Remaining(), '\0');
    // With no bytes left, the read is skipped and SetRtf receives an empty text.
    if (!bytes.empty()) archive.ReadBytes(bytes.data(), bytes.size());
    SetRtf(bytes);
}

std::string YARichEditDoc::PrintName() const {
    const std::string& title = owner ? owner->GetTitle() : GetTitle();
    // For example, a title "Design.qwb" prints as "Design"; a title with an empty stem is used as
    // it stands.
    const std::string stem = std::filesystem::path(title).stem().string();
    return stem.empty() ? title : stem;
}

void YARichEditDoc::DeleteContents() {
    text.Clear();
}

void YARichEditDoc::ShowLoaded() {
    if (view) view->OnPageLoaded((flags & kMarkLinks) != 0);
    UpdateAllViews(nullptr);
}
