#include "app/command_line.h"

#include "platform/rich_text.h"

#include <algorithm>

namespace {

bool IsOption(const std::string& arg, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return arg == n; });
}

} // namespace

CommandLineInfo CommandLineInfo::Parse(const std::vector<std::string>& arguments) {
    CommandLineInfo info;
    bool print = false, printTo = false, options = true;
    std::vector<std::string> positional;
    for (const std::string& arg : arguments) {
        if (options && arg == "--") {
            options = false;
        } else if (options && IsOption(arg, {"-p", "--print"})) {
            print = true;
        } else if (options && IsOption(arg, {"-pt", "--print-to"})) {
            printTo = true;
        } else if (options && IsOption(arg, {"--no-splash", "-embedding", "-automation"})) {
            info.showSplash = false;
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            // Not ours: ignored, as the toolkit's own options are.
        } else {
            positional.push_back(arg);
        }
    }
    if (!positional.empty()) info.fileName = positional[0];
    if (positional.size() > 1) info.printerName = positional[1];
    if (printTo && !info.fileName.empty()) {
        info.shellCommand = FilePrintTo;
    } else if (print && !info.fileName.empty()) {
        info.shellCommand = FilePrint;
    } else if (!info.fileName.empty()) {
        info.shellCommand = FileOpen;
    }
    return info;
}

std::string ShortenPathForDisplay(const std::string& path, char separator) {
    const std::u32string p = qw::Utf8ToUtf32(path);
    const long n = static_cast<long>(p.size());
    if (n <= 60) return path;
    const char32_t sep = static_cast<unsigned char>(separator);
    auto find = [&](long from) -> long {
        auto at = p.find(sep, static_cast<std::size_t>(std::max(from, 0L)));
        return at == std::u32string::npos ? -1 : static_cast<long>(at);
    };
    auto findLastBefore = [&](long before) -> long {
        if (before <= 0) return -1;
        auto at = p.rfind(sep, static_cast<std::size_t>(before - 1));
        return at == std::u32string::npos ? -1 : static_cast<long>(at);
    };
    long c = find(find(0) + 1);
    long d = findLastBefore(n);
    if (d < 0) return path;
    if (d - n + 54 < c) c = d - n + 54;
    if (n - d < 54 - c) {
        long f = findLastBefore(d);
        if (f > c && n - f < 54 - c) {
            long g = findLastBefore(f);
            if (g > c && n - g < 54 - c) f = g;
            d = f;
        }
    }
    // As the old string operations did: a negative length takes nothing.
    const std::size_t head = static_cast<std::size_t>(std::clamp(c, 0L, n));
    const std::size_t tail = static_cast<std::size_t>(std::clamp(n - d, 0L, n));
    std::u32string out = p.substr(0, head) + U" ... " + p.substr(p.size() - tail);
    return qw::Utf32ToUtf8(out);
}
