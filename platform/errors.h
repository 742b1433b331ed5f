#pragma once
// The program's exceptions that cross subsystems. All are thrown by value and
// derive from std::exception so that a top-level handler can report any of them.

#include <exception>
#include <string>

// A general failure: bad dimensions, bad arguments, impossible states.
class XError : public std::exception {
public:
    explicit XError(std::string text, int value1 = 0, int value2 = 0)
        : text(std::move(text)), value1(value1), value2(value2) {}
    const char* what() const noexcept override { return text.c_str(); }

    std::string text;
    int value1;
    int value2;
};

// An allocation failed; `text` names the failing operation.
class XMemError : public std::exception {
public:
    explicit XMemError(std::string text) : text(std::move(text)) {}
    const char* what() const noexcept override { return text.c_str(); }

    std::string text;
};

// A text form (point, rectangle, string, drawing object) was malformed; the
// message names the construct that failed to read.
class QLM_error : public std::exception {
public:
    explicit QLM_error(std::string construct) : construct(std::move(construct)) {}
    const char* what() const noexcept override { return construct.c_str(); }

    std::string construct;
};
