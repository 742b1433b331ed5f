/*
 * Builds an RTF report in a growing, NUL-terminated character block and streams it into a
 * rich-text page. RichTextReport::Begin writes the header, SetSize and SetBold change the prefix
 * strings that each AddLine writes before its text, and Append grows the block in kBlockStep
 * steps. StreamIn wraps the block, without owning it, in a RichEditTransfer. Its StreamInto pulls
 * the bytes through the static Deliver callback in 4096-byte chunks and hands the collected text
 * to the page's SetRtf.
 */
#include "framework/rich_text_report.h"

#include "framework/rich_edit_doc.h"
#include "platform/files.h"
#include "platform/rtf_writer.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

RichEditTransfer::RichEditTransfer(const char* begin, std::int32_t length)
    : start(begin), next(begin), remaining(begin ? std::max(length, 0) : 0) {
    // The cookie is the object's own address; Deliver casts it back to reach the read position.
    cookie = reinterpret_cast<std::uintptr_t>(this);
}

bool RichEditTransfer::LoadFile(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qw::ReadFileBytes(path, std::uintmax_t(1) << 30);
    } catch (const std::exception&) {
        return false;
    }
    // The block has one byte more than the file, so even an empty file gives a block. Its
    // remaining count of 0 makes Deliver answer 1 on the first call.
    ownedBlock_ = std::make_unique<char[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(ownedBlock_.get(), bytes.data(), bytes.size());
    start = next = ownedBlock_.get();
    remaining = static_cast<std::int32_t>(bytes.size());
    cookie = reinterpret_cast<std::uintptr_t>(this);
    return true;
}

int RichEditTransfer::Deliver(std::uintptr_t cookie, std::uint8_t* buffer, std::int32_t requested,
                              std::int32_t* delivered) {
    auto* self = reinterpret_cast<RichEditTransfer*>(cookie);
    if (delivered) *delivered = 0;
    if (!self || !self->next || self->remaining <= 0) return 1;
    // A request above what is left is cut down to it. With 100 bytes left and 4096 asked, 100 are
    // copied and remaining drops to 0, so the next call answers 1.
    std::int32_t n = std::clamp(requested, 0, self->remaining);
    std::memcpy(buffer, self->next, static_cast<std::size_t>(n));
    self->next += n;
    self->remaining -= n;
    self->lastCount = n;
    if (delivered) *delivered = n;
    return 0;
}

int RichEditTransfer::StreamInto(YARichEditDoc& page) {
    cookie = reinterpret_cast<std::uintptr_t>(this);
    std::string bytes;
    std::uint8_t chunk[4096];
    std::int32_t got = 0;
    // The whole text is collected before any parsing; the loop ends on the first answer 1, when
    // nothing is left.
    while (Deliver(cookie, chunk, static_cast<std::int32_t>(sizeof chunk), &got) == 0)
        bytes.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(got));
    // The control stops reading at the closing brace of the document; a text
    // that ends before it makes the control ask once more, and the answer 1
    // becomes its error code.
    qw::RtfReadResult r = page.SetRtf(bytes);
    // Only an outcome other than Ok or NotRtf counts as failure, so text that the page reports as
    // not RTF still gives 0.
    error = r.status == qw::RtfReadResult::Ok || r.status == qw::RtfReadResult::NotRtf ? 0 : 1;
    return error;
}

RichTextReport::RichTextReport() : bufferStart_(std::make_unique<char[]>(kBlockStep)), capacity_(kBlockStep) {
    bufferStart_[0] = '\0';
}

void RichTextReport::Begin() {
    writePos_ = 0;
    bufferStart_[0] = '\0';
    Append("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n");
    Append("\\viewkind4\\uc1\\pard\\lang3081\\par");
}

void RichTextReport::SetSize(int halfPoints) {
    sizeHalfPoints = halfPoints;
    sizeText = "\\fs" + std::to_string(halfPoints) + " ";
}

void RichTextReport::SetBold(int on) {
    bold = on;
    weightText = on ? "\\b" : "\\b0";
}

void RichTextReport::AddLine(const char* text) {
    Append("\\f0");
    Append(weightText);
    Append(sizeText);
    if (text) Append(qw::EscapeRtfText(text));
    Append(" \\par\n");
}

void RichTextReport::AddTabStops() {
    for (int twips = 1300; twips <= 7800; twips += 1300) Append("\\tx" + std::to_string(twips));
}

void RichTextReport::SetSingleTabStop(int twips) {
    // A position of 0 or less writes a stop at 1 twip.
    Append("\\pard\\tx" + std::to_string(std::max(twips, 1)) + " ");
}

void RichTextReport::Append(std::string_view rtf) {
    // The extra byte keeps room for the NUL written after the text.
    const auto need = static_cast<std::int64_t>(rtf.size()) + 1;
    if (capacity_ - writePos_ < need) {
        std::int64_t grown = capacity_;
        while (grown - writePos_ < need) grown += kBlockStep;
        auto fresh = std::make_unique<char[]>(static_cast<std::size_t>(grown));
        std::memcpy(fresh.get(), bufferStart_.get(), static_cast<std::size_t>(writePos_));
        bufferStart_ = std::move(fresh);
        capacity_ = static_cast<std::int32_t>(grown);
    }
    std::memcpy(bufferStart_.get() + writePos_, rtf.data(), rtf.size());
    writePos_ += static_cast<std::int32_t>(rtf.size());
    bufferStart_[static_cast<std::size_t>(writePos_)] = '\0';
}

bool RichTextReport::StreamIn(YARichEditDoc& page) {
    RichEditTransfer transfer(bufferStart_.get(), writePos_);
    if (transfer.StreamInto(page) != 0) {
        qw::MessageBox("RichEdit Stream Unsuccessful");
        return false;
    }
    return true;
}
