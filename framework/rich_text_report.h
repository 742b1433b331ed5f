#pragma once
// Building RTF text in memory and handing RTF bytes to a rich-text page.
// RichTextReport writes a report line by line with a font size and weight the
// caller switches as it goes; RichEditTransfer hands out the bytes of a memory
// block or of a whole file, as a page's stream-in asks for them.

#include "platform/rich_text.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class YARichEditDoc;

class RichEditTransfer {
public:
    // Nothing to hand out until LoadFile.
    RichEditTransfer() = default;
    // Hands out the bytes [start, start + length) (not owned).
    RichEditTransfer(const char* start, std::int32_t length);
    RichEditTransfer(const RichEditTransfer&) = delete;
    RichEditTransfer& operator=(const RichEditTransfer&) = delete;

    // Reads a whole file and hands out its bytes; false when it cannot be read.
    bool LoadFile(const std::filesystem::path& path);

    // The stream-in callback: copies up to `requested` bytes to `buffer` and
    // stores the count in `delivered`. Answers 1 (the stream ends with error
    // code 1) when there is nothing (left) to hand out, else 0.
    static int Deliver(std::uintptr_t cookie, std::uint8_t* buffer, std::int32_t requested,
                       std::int32_t* delivered);

    // Streams everything into a page as RTF, as a rich-text control does: the
    // stream succeeds when the document's outer group closes. Returns the error
    // code (0 success, 1 the text ended before its closing brace) and keeps it
    // in `error`.
    int StreamInto(YARichEditDoc& page);

    const char* start = nullptr;
    const char* next = nullptr;
    std::int32_t remaining = 0;
    std::int32_t lastCount = 0;
    std::uintptr_t cookie = 0;
    std::int32_t error = 0;

private:
    std::unique_ptr<char[]> ownedBlock_;
};

class RichTextReport {
public:
    // The text block starts at this size and grows by it.
    static constexpr std::int32_t kBlockStep = 4096;

    RichTextReport();

    // Empties the text and writes the document header: one font, Arial, as
    // font 0, and an empty first paragraph.
    void Begin();
    // The size of the following lines in half points (the report uses 20).
    void SetSize(int halfPoints);
    void SetBold(int on);
    // One line in the current size and weight. The text is plain UTF-8: RTF's
    // special characters and characters beyond ASCII are escaped. A null text
    // gives an empty line.
    void AddLine(const char* text);
    void AddLine(const std::string& text) { AddLine(text.c_str()); }
    // Six tab stops 1300 twips apart, from 1300 to 7800.
    void AddTabStops();
    // The following lines have default paragraph formatting and one tab
    // stop, `twips` from the left margin.
    void SetSingleTabStop(int twips);
    // Raw RTF, appended as it stands; the caller closes the document with "}\n".
    void Append(std::string_view rtf);
    // Streams the text into a page. On failure shows "RichEdit Stream
    // Unsuccessful" and returns false.
    bool StreamIn(YARichEditDoc& page);

    std::string_view Text() const { return {bufferStart_.get(), static_cast<std::size_t>(writePos_)}; }
    std::int32_t Capacity() const { return capacity_; }

    std::int32_t sizeHalfPoints = 24;
    std::string sizeText = "\\fs24 ";
    std::int32_t bold = 0;
    std::string weightText = "\\b0";

private:
    std::unique_ptr<char[]> bufferStart_;
    std::int32_t capacity_ = 0;
    std::int32_t writePos_ = 0;
};
