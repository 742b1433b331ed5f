#pragma once
// The stream buffer behind the log window's text stream: characters collect in
// a small put area and go to the log on overflow and on every flush, with
// carriage returns dropped and line feeds ending lines.

#include <streambuf>
#include <string_view>

// Where the buffer's text goes (the log window).
class LogTextTarget {
public:
    virtual ~LogTextTarget() = default;
    // Appends text at the end of the log; '\n' ends a line.
    virtual void AppendLogText(std::string_view text) = 0;
};

class LogWindowBuffer : public std::streambuf {
public:
    static constexpr std::size_t kPutArea = 80;

    explicit LogWindowBuffer(LogTextTarget* view);
    LogWindowBuffer(const LogWindowBuffer&) = delete;
    LogWindowBuffer& operator=(const LogWindowBuffer&) = delete;

    // Sends what is pending to the view.
    void FlushToView();

    LogTextTarget* view;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    char area_[kPutArea];
};
