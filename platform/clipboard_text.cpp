/*
 * Sends clipboard text to the innermost live capture, otherwise to the installed writer, otherwise
 * keeps it in memory; one function-local state holds all three.
 */
#include "platform/clipboard_text.h"

namespace qw {
namespace {

// The clipboard belongs to the user-interface thread; no lock is needed.
struct ClipboardTextState {
    ClipboardTextWriter writer;
    std::string kept;
    ClipboardTextCapture* capture = nullptr;
};

ClipboardTextState& State() {
    static ClipboardTextState state;
    return state;
}

} // namespace

void SetClipboardTextWriter(ClipboardTextWriter writer) {
    State().writer = std::move(writer);
}

void PutTextOnClipboard(const std::string& utf8) {
    ClipboardTextState& s = State();
    if (s.capture) {
        s.capture->text_ = utf8;
    } else if (s.writer) {
        s.writer(utf8);
    } else {
        s.kept = utf8;
    }
}

const std::string& KeptClipboardText() {
    return State().kept;
}

ClipboardTextCapture::ClipboardTextCapture() : outer_(State().capture) {
    State().capture = this;
}

// Pops this capture back to the one that was innermost before it, so captures must end in reverse
// order of creation.
ClipboardTextCapture::~ClipboardTextCapture() {
    State().capture = outer_;
}

} // namespace qw
