#pragma once
// The clipboard's plain text as model code sets it (a text frame that copies
// its lines). The window layer installs a writer that owns the real
// clipboard; without one the last text is kept, for tests. While a
// ClipboardTextCapture lives, texts go to it instead, so that a copy that
// puts several formats on the clipboard at once can take the text along.

#include <functional>
#include <optional>
#include <string>

namespace qw {

using ClipboardTextWriter = std::function<void(const std::string& utf8)>;

// Installs the writer (an empty one restores keeping the text).
void SetClipboardTextWriter(ClipboardTextWriter writer);
void PutTextOnClipboard(const std::string& utf8);
// The last text put while no writer was installed.
const std::string& KeptClipboardText();

class ClipboardTextCapture {
public:
    ClipboardTextCapture();
    ~ClipboardTextCapture();
    ClipboardTextCapture(const ClipboardTextCapture&) = delete;
    ClipboardTextCapture& operator=(const ClipboardTextCapture&) = delete;

    // The last text put while the capture lived, if any.
    const std::optional<std::string>& Text() const { return text_; }

private:
    friend void PutTextOnClipboard(const std::string& utf8);
    ClipboardTextCapture* outer_;
    std::optional<std::string> text_;
};

} // namespace qw
