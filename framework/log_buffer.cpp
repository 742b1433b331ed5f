/*
 * Collects stream output in an 80-character put area and passes it to the view on overflow or
 * sync, dropping carriage returns on the way.
 */
#include "framework/log_buffer.h"

#include <string>

LogWindowBuffer::LogWindowBuffer(LogTextTarget* target) : view(target) {
    setp(area_, area_ + kPutArea);
}

void LogWindowBuffer::FlushToView() {
    std::string text;
    text.reserve(static_cast<std::size_t>(pptr() - pbase()));
    for (const char* p = pbase(); p < pptr(); ++p)
        if (*p != '\r') text.push_back(*p);
    setp(area_, area_ + kPutArea);
    if (view && !text.empty()) view->AppendLogText(text);
}

LogWindowBuffer::int_type LogWindowBuffer::overflow(int_type c) {
    // EOF is never stored; it only reports success, without a flush.
    if (traits_type::eq_int_type(c, traits_type::eof())) return c;
    FlushToView();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int LogWindowBuffer::sync() {
    FlushToView();
    return 0;
}
