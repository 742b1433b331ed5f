#pragma once
// A page of formatted text shown as a workbook tab or in a dialog: the report,
// the task list and its notes, welcome and tip pages. Pages are loaded from RTF
// files; pages that ask for it have their anchors turned into links when they
// are loaded (the view does the marking, since the links belong to what it shows).

#include "platform/document.h"
#include "platform/rich_text.h"
#include "platform/rtf_reader.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// The view side of a page.
class YARichEditPage {
public:
    virtual ~YARichEditPage() = default;
    // The page's text was replaced: show it from the top, marking its links
    // first when `markLinks` is set.
    virtual void OnPageLoaded(bool markLinks) = 0;
};

class YARichEditDoc : public qw::Document {
public:
    // Bit of `flags`: turn anchors into links when a file is loaded.
    static constexpr std::uint32_t kMarkLinks = 0x1;
    // Pages are small; a larger file is refused as unreadable.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

    YARichEditDoc() = default;

    // Reads an RTF file into the page. A missing or unreadable file (or one
    // that cannot be read whole) leaves an empty page and returns false.
    bool LoadFile(const std::filesystem::path& path);
    // Replaces the contents with RTF text (text that is not RTF is shown as
    // plain text) and lets the view show it.
    qw::RtfReadResult SetRtf(std::string_view rtf);
    // Loading reads the rest of the archive as RTF; storing writes the page as RTF.
    void Serialize(qw::Archive& archive) override;
    void DeleteContents() override;

    std::int32_t noContextMenu = 0; // non-zero: the view shows no context menu
    std::uint32_t flags = 0;
    YARichEditPage* view = nullptr;     // not owned
    std::vector<std::uint8_t> fileData; // the bytes of the last loaded file
    std::int32_t readOnly = 1;
    qw::RichDocument text;
    // The document the page belongs to (a workbook; not owned), whose name a
    // printed copy of the page goes by; null for a page of its own.
    const qw::Document* owner = nullptr;

    // The name of a printed copy: the owner's title (its file name without
    // the extension once it has one), else the page's own title.
    std::string PrintName() const;

private:
    void ShowLoaded();
};
