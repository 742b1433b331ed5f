#pragma once
// The readable source of the object templates, from which the build makes
// templates.dat. One statement per line; "#" starts a comment; texts with
// blanks are written in double quotes (with \" and \\ inside).
//
//   template SpectrumAnalyserMask          opens an object template (key -1)
//     seed FSK 2                           a predefined number of its models
//     entry double Level                   opens an entry: double, string,
//       library level                        options, selector, switch, format
//       label "Mask level"
//       units dB
//       default -30
//       min -200
//       max 100
//       flags library-default optional min-inclusive 0x40
//       option bit=1 text="Peak" description="peak values"
//       selection id=2 order=1 text="B" requires="x;y" excludes="z"
//     end
//     entry switch Mode
//       block 1 "first"                     opens a block of a switch (key 1)
//         entry double X
//         end
//       end
//     end
//   end
//
// A template opened again (in the same source or a later one) continues with
// the new entries after its existing ones.
//
// Entry properties: library, label, units, tip, icon-tip, default-text (texts);
// default, step, min, max (numbers); flags (names or numbers, combined);
// option-mask, help, reserved, layout, format, task-mask, expand-mask
// (integers, decimal or 0x hex); option and selection (key=value lists; option
// keys bit, value, text, description; selection keys id, order, text, requires,
// excludes, reserved-a, reserved-b). A template or block takes "key" and
// "reserved" after its name.

#include "elements/object_templates.h"

#include <stdexcept>
#include <string>
#include <string_view>

class TemplateSourceError : public std::runtime_error {
public:
    TemplateSourceError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}
    int line;
};

// Reads the source into `manager` (appending). Throws TemplateSourceError.
void ReadTemplateSource(std::string_view text, ELObjTemplateManager& manager);
