#pragma once
// What the recalculation needs of the world around it: somewhere to write its
// messages, the texts of the message ids, and a way to show a busy cursor and
// message boxes. The log window, the application's string table and the window
// layer implement these; tests use small fakes.

#include <string>

namespace qw {

// The log of a workbook: one message per line, cleared before every run.
class LogSink {
public:
    virtual ~LogSink() = default;
    // Empties the text and forgets which lines carry which help topic.
    virtual void ClearLog() = 0;
    // One message line: a tab, the text of the message id, then the detail;
    // the line remembers the message's help topic.
    virtual void LogMessage(int messageId, const std::string& detail) = 0;
    // A line written as it stands, without a help topic (summaries, failures).
    virtual void WriteLine(const std::string& line) = 0;
    // Lets the log show itself when it is collapsed and has text.
    virtual void ShowLog() = 0;
};

// The program's message texts by id.
class StringTable {
public:
    virtual ~StringTable() = default;
    // The text of the id; an empty text for an unknown id.
    virtual std::string GetString(int id) const = 0;
};

// The busy cursor and message boxes used while recalculating.
class RecalcUi {
public:
    virtual ~RecalcUi() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // A box with OK and Help; Help opens the help topic of `helpId`.
    virtual void ShowMessageWithHelp(const std::string& text, int helpId) = 0;
    // A plain box with OK.
    virtual void ShowMessage(const std::string& text) = 0;
};

} // namespace qw
