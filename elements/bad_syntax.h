#pragma once
// The syntax error of the model language and of the library index readers.

#include <exception>
#include <string>

class BadSyntax : public std::exception {
public:
    // `position` is the offset into the text being read at which the offending
    // token began, or -1 when the reader knows none. `detail` is shown after the
    // message (often the offending name) and may be empty.
    BadSyntax(std::string message, int position, std::string detail = {})
        : position(position), message(std::move(message)), detail(std::move(detail)) {}
    const char* what() const noexcept override { return message.c_str(); }

    int position;
    std::string message;
    std::string detail;
};
