/*
 * Builds INI text in memory. SetSection finds or creates a section and makes it current, and
 * SetString, SetDouble and SetInt write into that section. Names are matched exactly through the
 * lists' Find, and Render walks sections and entries in the order they were added. Names and
 * values are checked for CR or LF before they are stored, so nothing stored through these methods
 * can split a rendered line.
 */
#include "framework/ini_text.h"

#include "platform/errors.h"
#include "platform/numbers.h"

namespace {

void RefuseLineBreak(const std::string& text, const char* what) {
    if (text.find_first_of("\r\n") != std::string::npos)
        throw XError(std::string("Line break in INI ") + what + ": " + text);
}

} // namespace

bool SimpleIniFile::SetSection(const std::string& name) {
    IniSection* section = sections.Find(name);
    if (!section) {
        // Only a new name is checked here, because an existing section was checked when it was
        // added.
        RefuseLineBreak(name, "section name");
        section = new IniSection;
        section->name = name;
        sections.Append(section);
    }
    current = section;
    return true;
}

bool SimpleIniFile::SetString(const char* name, const char* value) {
    if (!current || !name) return false;
    const std::string key = name;
    const std::string text = value ? value : "";
    // Both checks run before anything changes, so a refused key or value leaves the section as it
    // was.
    RefuseLineBreak(key, "key");
    RefuseLineBreak(text, "value");
    if (IniEntry* entry = current->entries.Find(key)) {
        entry->value = text;
        return true;
    }
    auto* entry = new IniEntry;
    entry->name = key;
    entry->value = text;
    current->entries.Append(entry);
    return true;
}

bool SimpleIniFile::SetDouble(const char* name, double x) {
    // Goes through SetString, so the same current-section and line-break rules apply.
    return SetString(name, qw::CFormat("%f", x).c_str());
}

bool SimpleIniFile::SetInt(const char* name, int n) {
    return SetString(name, qw::CFormat("%d", n).c_str());
}

void SimpleIniFile::Render(std::string& out) const {
    for (const IniSection* section = sections.head; section; section = section->next) {
        out += "\n[";
        out += section->name;
        out += "]\n";
        for (const IniEntry* entry = section->entries.head; entry; entry = entry->next) {
            out += entry->name;
            out += '=';
            out += entry->value;
            out += '\n';
        }
    }
}
