/*
 * Turns the program's argument list into a CommandLineInfo: the shell command to run, the file and
 * printer names, the splash choice and the first error found. Options are matched only until "--".
 * Toolkit options are recognised and skipped together with any value, so they never count as
 * names. ShortenPathForDisplay is a separate helper that cuts long paths for labels.
 */
#include "app/command_line.h"

#include "platform/rich_text.h"

#include <algorithm>

namespace {

bool IsOption(const std::string& arg, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return arg == n; });
}

// Whether `arg` is one of the toolkit's own options, and whether it takes the
// next argument as its value. The toolkit takes them with one dash or two, and
// a few also as "-name=value"; some only on an X11 display, but they mean
// nothing to the program on any other.
enum class ToolkitOption { None, Flag, WithValue };
ToolkitOption ToolkitOptionOf(const std::string& arg) {
    // "--style" becomes "-style", so the single-dash names below match both spellings. "-style=x"
    // is a flag because its value sits inside the same argument.
    std::string name = arg.rfind("--", 0) == 0 ? arg.substr(1) : arg;
    for (const char* prefix : {"-style=", "-stylesheet=", "-qmljsdebugger="})
        if (name.rfind(prefix, 0) == 0) return ToolkitOption::Flag;
    if (IsOption(name, {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
                        "-qwindowtitle", "-qwindowicon", "-session", "-style", "-stylesheet",
                        "-qmljsdebugger", "-display", "-geometry", "-title", "-icon", "-name", "-visual"}))
        return ToolkitOption::WithValue;
    if (IsOption(name,
                 {"-reverse", "-testability", "-widgetcount", "-qdevel", "-qdebug", "-nograb", "-dograb"}))
        return ToolkitOption::Flag;
    return ToolkitOption::None;
}

} // namespace

std::string CommandLineUsage() {
    return "Usage: quenwick [--no-splash] [FILE]      open the design FILE\n"
           "       quenwick -p FILE                   print the design FILE\n"
           "       quenwick -pt FILE PRINTER          print the design FILE on PRINTER\n";
}

CommandLineInfo CommandLineInfo::Parse(const std::vector<std::string>& arguments) {
    CommandLineInfo info;
    bool print = false, printTo = false, options = true;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && IsOption(arg, {"-p", "--print"})) {
            print = true;
        } else if (options && IsOption(arg, {"-pt", "--print-to"})) {
            printTo = true;
        } else if (options && IsOption(arg, {"--no-splash", "-embedding", "-automation"})) {
            info.showSplash = false;
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            const ToolkitOption toolkit = ToolkitOptionOf(arg);
            if (toolkit == ToolkitOption::None) {
                if (info.error.empty())
                    info.error = "The option " + arg + " is not one of quenwick's options.";
            } else if (toolkit == ToolkitOption::WithValue) {
                // A value-taking option at the very end records an error; otherwise ++i skips its
                // value. Example: "-display :0 x.qw" leaves only "x.qw" positional.
                if (i + 1 == arguments.size()) {
                    if (info.error.empty())
                        info.error = "The option " + arg + " was given without its value.";
                } else {
                    ++i;
                }
                // Compared with the raw argument, so only "-platform" and "--platform" set it, not
                // the "=value" forms.
                if (IsOption(arg, {"-platform", "--platform"})) info.namesPlatform = true;
            }
        } else {
            positional.push_back(arg);
        }
    }
    if (!positional.empty()) info.fileName = positional[0];
    if (positional.size() > 1) info.printerName = positional[1];
    // Example: "-pt a.qw Office" has two positional names and takes 2, so it passes and becomes
    // FilePrintTo. "a.qw b.qw" alone exceeds takes 1 and names "b.qw" in the error.
    const std::size_t takes = printTo ? 2 : 1;
    if (!info.error.empty()) {
        // The first thing wrong is said.
    } else if (print && printTo) {
        info.error = "Only one of -p and -pt can be given.";
    } else if ((print || printTo) && positional.empty()) {
        info.error = std::string(printTo ? "-pt" : "-p") + " was given without the design FILE to print.";
    } else if (printTo && positional.size() < 2) {
        info.error = "-pt was given without the PRINTER to print on.";
    } else if (positional.size() > takes) {
        info.error = "\"" + positional[takes] + "\" is one name more than the command takes.";
    }
    if (!info.error.empty()) return info;
    if (printTo) {
        info.shellCommand = FilePrintTo;
    } else if (print) {
        info.shellCommand = FilePrint;
    } else if (!info.fileName.empty()) {
        info.shellCommand = FileOpen;
    }
    return info;
}

std::string ShortenPathForDisplay(const std::string& path, char separator) {
    const std::u32string p = qw::Utf8ToUtf32(path);
    const long n = static_cast<long>(p.size());
    // Length counts code points after UTF-8 decoding, so a multi-byte character counts once.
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
    // c is the second separator's index. With no separator, find(-1 + 1) searches from 0 again and
    // stays -1.
    long c = find(find(0) + 1);
    long d = findLastBefore(n);
    if (d < 0) return path;
    // Shrinks the head so that head plus tail stays within about 54 characters.
    if (d - n + 54 < c) c = d - n + 54;
    // Widens the tail by up to two more folders while it still fits in 54 - c. Example: n 80, c
    // 10, separators at 50, 60 and 70. d is 70, and 10 < 44, so f is 60; then g is 50, which also
    // fits, so d becomes 50. The result is the first 10 characters, " ... ", and the last 30.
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
