#pragma once
// An in-memory INI text builder: named sections of name=value entries, kept
// and rendered in the order in which they were first set (never sorted).
// There is no reading, no deletion of single entries and no comment syntax.
//
// The text goes to another program, so no name or value may carry a line
// break: one would let a value start new keys or sections. Such text is
// refused with XError.

#include "framework/containers.h"

#include <string>

class SimpleIniFile {
public:
    struct IniEntry {
        std::string name;
        std::string value;
        IniEntry* next = nullptr;
    };

    struct IniSection {
        const std::string& GetName() const { return name; }

        std::string name;
        SimpleNameList<IniEntry> entries;
        IniSection* next = nullptr;
    };

    SimpleIniFile() = default;
    SimpleIniFile(const SimpleIniFile&) = delete;
    SimpleIniFile& operator=(const SimpleIniFile&) = delete;
    virtual ~SimpleIniFile() = default;

    // Makes the section of this name (exact, case-sensitive) current, adding
    // it at the end when it is new. Always true.
    bool SetSection(const std::string& name);

    // Leaves no section current: later SetString calls fail until the next
    // SetSection, so a writer cannot add keys to a section it did not choose.
    void ClearCurrentSection() { current = nullptr; }

    // Sets the entry of this name in the current section, replacing its value
    // in place or appending it; a null value empties it. False, changing
    // nothing, without a current section or with a null name.
    bool SetString(const char* name, const char* value);
    bool SetString(const std::string& name, const std::string& value) {
        return SetString(name.c_str(), value.c_str());
    }
    // "%f" and "%d" in the C locale.
    bool SetDouble(const char* name, double x);
    bool SetInt(const char* name, int n);

    // Appends "\n[section]\n" and "name=value\n" lines to `out`.
    void Render(std::string& out) const;

    SimpleNameList<IniSection> sections;
    IniSection* current = nullptr;
};
