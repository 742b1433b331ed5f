#include "framework/data_flow.h"
#include "framework/unit_typing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A source with a unit text and the unit it is made of.
struct UnitSource : YAStringSource {
    UnitSource(std::string unit, std::string base) : unit(std::move(unit)), base(std::move(base)) {}
    int HasUnits() override { return unit.empty() ? 0 : 1; }
    std::string GetUnitText() override { return unit; }
    std::string GetBaseUnitText() override { return base; }
    std::string unit;
    std::string base;
};

struct Result {
    std::u16string text;
    int caret;
};

// Types `keys` into a box that opens with `initial` wholly selected.
Result TypeInto(const std::u16string& initial, const std::u16string& keys, YAStringSource* source) {
    EditBoxState box;
    box.text = initial;
    box.selectionStart = 0;
    box.selectionLength = static_cast<int>(initial.size());
    box.caret = box.selectionLength;
    UnitTyping typing;
    for (char16_t k : keys) typing.Type(k, box, source);
    return {box.text, box.caret};
}

TEST(UnitTyping, FirstDigitBringsTheUnitAndPrefixesReplaceEachOther) {
    UnitSource kiloHertz("kHz", "Hz"); // a value shown in kHz, unit Hz
    UnitSource nanoHenry("nH", "H");
    UnitSource metres("m", "m"); // a unit that looks like a prefix
    UnitSource kiloMetres("km", "m");
    UnitSource fixedKilo("kHz", "kHz"); // a unit that merely starts with k
    UnitSource none("", "");
    struct Case {
        const char* what;
        YAStringSource* source;
        std::u16string keys;
        std::u16string text;
        int caret;
    };
    const Case cases[] = {
        {"digit brings the unit", &kiloHertz, u"5", u"5kHz", 1},
        {"prefix replaces the source's prefix", &kiloHertz, u"5M", u"5MHz", 2},
        {"a further prefix replaces the typed one", &kiloHertz, u"5MG", u"5GHz", 2},
        {"more digits stay before the unit", &kiloHertz, u"12.5", u"12.5kHz", 4},
        {"sign first, then a digit", &kiloHertz, u"-3", u"-3kHz", 2},
        {"a lone sign waits", &kiloHertz, u"-", u"-", 1},
        {"micro replaces nano", &nanoHenry, u"5u", u"5uH", 2},
        {"nano replaces micro again", &nanoHenry, u"5un", u"5nH", 2},
        {"metres are not a prefix", &metres, u"5m", u"5mm", 2},
        {"milli replaces kilo before metres", &kiloMetres, u"5m", u"5mm", 2},
        {"a unit's own first letter stays", &fixedKilo, u"5M", u"5MkHz", 2},
        {"a letter first: no unit for the edit", &kiloHertz, u"x5", u"x5", 2},
        {"no units: plain typing", &none, u"5k", u"5k", 2},
    };
    for (const Case& c : cases) {
        const Result r = TypeInto(u"3.30kHz", c.keys, c.source);
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.caret, c.caret) << c.what;
    }
}

TEST(UnitTyping, TheUnitTypedOutStepsOverTheUnitPutIn) {
    UnitSource megaHertz("MHz", "Hz"); // a band edge shown in MHz
    UnitSource bitRate("kbps", "bps"); // a unit with a prefix letter inside
    UnitSource percent("%", "%");
    UnitSource perVolt("MHz/V", "Hz/V");
    UnitSource metres("m", "m");
    struct Case {
        YAStringSource* source;
        std::u16string keys;
        std::u16string text;
    };
    const Case cases[] = {
        {&megaHertz, u"433.82MHz", u"433.82MHz"},
        {&megaHertz, u"433.82 MHz", u"433.82 MHz"},
        {&megaHertz, u"20kHz", u"20kHz"},
        {&megaHertz, u"433820000Hz", u"433820000Hz"}, // no prefix: the shown one goes
        {&megaHertz, u"433.82MH", u"433.82MHz"},      // a unit half typed is still whole
        {&megaHertz, u"1e5", u"1e5Hz"},               // an exponent drops the shown prefix
        {&megaHertz, u"8.686E8Hz", u"8.686E8Hz"},
        {&megaHertz, u"1e300MHz", u"1e300MHz"},
        {&bitRate, u"19.2kbps", u"19.2kbps"},
        {&bitRate, u"19200bps", u"19200bps"},
        {&percent, u"80%", u"80%"},
        {&perVolt, u"24MHz/V", u"24MHz/V"},
        {&metres, u"5mm", u"5mm"}, // metres: the first m is milli, as before
    };
    for (const Case& c : cases) {
        const Result r = TypeInto(u"100MHz", c.keys, c.source);
        EXPECT_EQ(r.text, c.text) << std::string(c.keys.begin(), c.keys.end());
    }
}

TEST(UnitTyping, OnlyAnEmptyOrWhollySelectedBoxGetsTheUnit) {
    UnitSource kiloHertz("kHz", "Hz");
    EditBoxState box;
    box.text = u"12";
    box.caret = 2; // caret at the end, nothing selected
    UnitTyping typing;
    typing.Type(u'3', box, &kiloHertz);
    EXPECT_EQ(box.text, u"123");
    EXPECT_FALSE(typing.unitsInserted);

    EditBoxState empty;
    UnitTyping again;
    again.Type(u'7', empty, &kiloHertz);
    EXPECT_EQ(empty.text, u"7kHz");
    EXPECT_EQ(Utf8ToUtf16("\xCE\xA9"), u"\u03A9"); // a unit such as ohms survives the conversion
}

} // namespace
