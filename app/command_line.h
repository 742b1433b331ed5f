#pragma once
// The program's command line:
//   quenwick [FILE]                       open a design
//   quenwick -p FILE | --print FILE       print a design to the default printer
//   quenwick -pt FILE PRINTER | --print-to FILE PRINTER
//                                         print a design to the named printer
//   --no-splash (also -embedding, -automation)
//                                         start without the splash window
// "--" ends the options. The toolkit's own options (-platform NAME, -style
// NAME, -display NAME, -geometry WxH+X+Y, ...) are left to the toolkit, with
// their values. Any other option, a print without its FILE (or PRINTER) and
// more names than the command takes make the command line wrong: the program
// then says why, shows the usage and ends, before it needs a display.

#include <string>
#include <vector>

struct CommandLineInfo {
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing };

    // The arguments after the program's name.
    static CommandLineInfo Parse(const std::vector<std::string>& arguments);

    // The command line names no file and asks for no printing.
    bool IsNewFileCommand() const { return shellCommand == FileNew; }
    // The command line asks for a design to be printed (and the program to end).
    bool IsPrintCommand() const { return shellCommand == FilePrint || shellCommand == FilePrintTo; }

    ShellCommand shellCommand = FileNew;
    bool showSplash = true;
    std::string fileName;
    std::string printerName;
    // The toolkit's platform was chosen on the command line (-platform NAME).
    bool namesPlatform = false;
    // Why the command line is wrong, as a sentence; empty when it is right.
    std::string error;
};

// How the program is started, one line for each form, as shown when the
// command line is wrong.
std::string CommandLineUsage();

// A path shortened for a one-line label: a path of more than 60 characters
// keeps its start up to the second separator and as many whole trailing
// folders as fit in about 54 characters, joined by " ... ".
std::string ShortenPathForDisplay(const std::string& path, char separator = '/');
