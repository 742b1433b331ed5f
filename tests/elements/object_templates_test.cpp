/*
 * Tests compiling template source into an ELObjTemplateManager, writing it to a qw::Archive and
 * reading it back. It also tests the per-template helpers that library objects use. One Serialize
 * method serves both directions, so a manager read from written bytes must write the same bytes
 * again. Further tests pin record byte layouts and reject truncated, oversized or too-deep
 * archives. They also cover loading templates.dat from the resource folder, option and selection
 * tables, seed definition, and the line numbers in source errors.
 */
#include "elements/app_folders.h"
#include "elements/object_templates.h"
#include "elements/symbol_parser.h"
#include "elements/template_source.h"
#include "elements_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qwtest::RecordingReporter;
using qwtest::TempFolder;

// Uses nearly every source keyword once so the round trip covers each field. It includes a
// template key and reserved value, two seeds, a fully described double, options with an option
// beyond mask 7, a selector, a string with default text, a format step, and a flat switch whose
// second block nests another switch.
const char kSource[] = R"(# a model object with a switch of three blocks
template PLL_TEST key -1 reserved 7
    seed FSK 2
    seed GFSK 3.5
    entry double Freq
        library freq
        label "Channel frequency"
        units Hz
        tip "the \"centre\" frequency"
        icon-tip linked
        default 433.92e6
        step 1e3
        min 1e6
        max 2.5e9
        flags min-inclusive max-exclusive smart-exponents add-step 0x4000
        format 0x2000004
        help 1201
        reserved 5
        task-mask 0x3
        expand-mask 0xFFFFFFFF
    end
    entry options Mods
        library mods
        option-mask 7
        default 1
        option bit=0 value=0 text=None description="no modulation"
        option bit=1 text=FSK description=A
        option bit=2 text=ASK description=B
        option bit=4 text=OOK description=C
    end
    entry selector Kind
        library kind
        selection id=10 order=2 text="By B" requires=B reserved-a=1 reserved-b=2
        selection id=20 order=1 text="By A" requires="A;C" excludes=D
    end
    entry string Name
        library name
        default-text "unnamed"
    end
    entry format Up
        layout -2
    end
    entry switch Kind
        flags flat-switch
        block 1 "first"
            entry double X
            end
        end
        block 2 "second" reserved 3
            entry switch Inner
                block 5
                    entry double Deep
                    end
                end
            end
        end
        block -1 "default"
        end
    end
end
template Empty
end
)";

// ReadTemplateSource throws TemplateSourceError on bad source, which the Errors test relies on.
void Compile(const std::string& source, ELObjTemplateManager& manager) {
    ReadTemplateSource(source, manager);
}

// A default-built Archive collects bytes as Serialize writes them.
std::vector<std::uint8_t> Bytes(ELObjTemplateManager& manager) {
    qw::Archive ar;
    manager.Serialize(ar);
    return ar.Bytes();
}

TEST(ObjectTemplates, SourceCompilesAndReadsBackUnchanged) {
    ELObjTemplateManager compiled;
    Compile(kSource, compiled);
    std::vector<std::uint8_t> bytes = Bytes(compiled);

    ELObjTemplateManager read;
    qw::Archive ar(bytes, "test");
    // This is the same Serialize call, now reading from an archive built from bytes; AtEnd
    // confirms that no trailing bytes remain.
    read.Serialize(ar);
    EXPECT_TRUE(ar.AtEnd());
    // Writing the read manager must give identical bytes, so every field survives the trip.
    EXPECT_EQ(Bytes(read), bytes);

    ASSERT_EQ(read.Count(), 2);
    ELObjTemplate* t = read.Find("PLL_TEST");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->key, -1);
    EXPECT_EQ(t->reservedInt, 7);
    ASSERT_EQ(t->seeds.Size(), 2);
    EXPECT_EQ(t->seeds[1].name, "GFSK");
    EXPECT_DOUBLE_EQ(t->seeds[1].value, 3.5);
    // The six entries are Freq, Mods, Kind, Name, Up and the switch; entries inside blocks are not
    // counted.
    EXPECT_EQ(t->CountEntries(), 6);

    ELTemplate* f = t->Find("Freq");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, ELTemplate::Double);
    EXPECT_EQ(f->libraryName, "freq");
    EXPECT_EQ(f->label, "Channel frequency");
    EXPECT_EQ(f->units, "Hz");
    EXPECT_EQ(f->tipText, "the \"centre\" frequency");
    EXPECT_EQ(f->iconTip, "linked");
    EXPECT_DOUBLE_EQ(f->defaultValue, 433.92e6);
    EXPECT_DOUBLE_EQ(f->step, 1e3);
    EXPECT_DOUBLE_EQ(f->minimum, 1e6);
    EXPECT_DOUBLE_EQ(f->maximum, 2.5e9);
    // Named flags and the raw 0x4000 are ORed into one mask.
    EXPECT_EQ(f->flags, 0x10u | 0x80u | 0x100u | 0x200u | 0x4000u);
    EXPECT_EQ(f->format, 0x2000004u);
    EXPECT_EQ(f->helpId, 1201);
    EXPECT_EQ(f->reservedInt, 5);
    EXPECT_EQ(f->taskMask, 3u);
    EXPECT_EQ(f->expandMask, 0xFFFFFFFFu);

    ELTemplate* kind = t->Find("Kind");
    ASSERT_EQ(kind->selections.Count(), 2);
    // head is the id 10 selection, written first, so selections keep source order.
    EXPECT_EQ(kind->selections.head->reservedA, 1);
    EXPECT_EQ(kind->selections.head->reservedB, 2);
    EXPECT_EQ(kind->selections.tail->requiredNames, "A;C");
    EXPECT_EQ(kind->selections.tail->excludedNames, "D");

    // The switch (the second entry named Kind) keeps its blocks in order, and
    // a block may hold a switch with blocks of its own.
    ELTemplate* sw = kind->next->next->next;
    ASSERT_EQ(sw->type, ELTemplate::Switch);
    EXPECT_EQ(sw->flags, ELTemplate::kFlatSwitch);
    ASSERT_NE(sw->blocks, nullptr);
    ELObjTemplate* b = sw->blocks->head;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->key, 1);
    EXPECT_EQ(b->name, "first");
    EXPECT_EQ(b->next->key, 2);
    EXPECT_EQ(b->next->reservedInt, 3);
    // The -1 default block stays last, and the list ends after it.
    EXPECT_EQ(b->next->next->key, -1);
    EXPECT_EQ(b->next->next->next, nullptr);
    ELTemplate* inner = b->next->head;
    ASSERT_NE(inner->blocks, nullptr);
    EXPECT_EQ(inner->blocks->head->key, 5);
    EXPECT_EQ(inner->blocks->head->head->name, "Deep");
    EXPECT_EQ(t->Find("Up")->layoutStep, -2);
    EXPECT_EQ(t->Find("Name")->defaultText, "unnamed");
    // blocks stays null for entries with no blocks, and the round trip keeps it null.
    EXPECT_EQ(t->Find("Name")->blocks, nullptr); // no blocks: none allocated
}

TEST(ObjectTemplates, RecordBytes) {
    // An option record: word 1, bit, value, description, text (counted strings).
    ELOption o;
    o.bit = 4;
    o.value = -1;
    o.description = "C";
    o.text = "OOK";
    qw::Archive ar;
    o.Serialize(ar);
    EXPECT_EQ(ar.Bytes(), (std::vector<std::uint8_t>{1, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'C', 3, 'O',
                                                     'O', 'K'}));
    // A selection record: word 1, reservedA, order, requires, text, excludes, id, reservedB.
    ELSelection s;
    s.reservedA = 1, s.order = 2, s.requiredNames = "r", s.text = "t", s.excludedNames = "", s.id = 9;
    s.reservedB = 3;
    qw::Archive as;
    s.Serialize(as);
    EXPECT_EQ(as.Bytes(), (std::vector<std::uint8_t>{1, 0,   1, 0, 0, 0, 2, 0, 0, 0, 1, 'r',
                                                     1, 't', 0, 9, 0, 0, 0, 3, 0, 0, 0}));
    // A whole file with one empty template: word 1, count 1; word 1, name,
    // key -1, reserved 0, no entries, no seeds.
    ELObjTemplateManager m;
    Compile("template T\nend\n", m);
    EXPECT_EQ(Bytes(m), (std::vector<std::uint8_t>{1,    0, 1, 0, 0, 0, 1, 0, 1, 'T', 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,    0,    0}));
}

TEST(ObjectTemplates, EntryRecordLayout) {
    ELTemplate e;
    e.defaultValue = 1.0;
    e.type = ELTemplate::String;
    e.name = "N";
    qw::Archive ar;
    e.Serialize(ar);
    const std::vector<std::uint8_t>& b = ar.Bytes();
    // 2 + 4 doubles + 9 words + 7 strings (empty but "N") + 3 counts.
    ASSERT_EQ(b.size(), 2u + 32u + 36u + 7u + 1u + 12u);
    EXPECT_EQ(b[2 + 7], 0x3F);        // 1.0 is 0x3FF0000000000000, little-endian
    EXPECT_EQ(b[2 + 32 + 4 * 6], 2);  // type is the seventh word
    EXPECT_EQ(b[2 + 32 + 36 + 3], 1); // name is the fourth string
    EXPECT_EQ(b[2 + 32 + 36 + 4], 'N');
}

TEST(ObjectTemplates, ReaderRejectsDamagedFiles) {
    ELObjTemplateManager compiled;
    Compile(kSource, compiled);
    std::vector<std::uint8_t> bytes = Bytes(compiled);
    // Every truncation is a clear archive error, never a crash.
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        ELObjTemplateManager m;
        qw::Archive ar(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        EXPECT_THROW(m.Serialize(ar), qw::ArchiveError) << n;
    }
    // A huge count is refused before anything is allocated.
    std::vector<std::uint8_t> huge = {1, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    ELObjTemplateManager m;
    qw::Archive ar(huge);
    EXPECT_THROW(m.Serialize(ar), qw::ArchiveError);
}

TEST(ObjectTemplates, NestingDeeperThanTheLimitIsRefused) {
    std::string source = "template T\n";
    // This builds kMaxDepth + 1 nested switches. Compiling and writing accept the depth, and only
    // reading refuses it.
    for (int i = 0; i <= ELObjTemplate::kMaxDepth; ++i) source += "entry switch S\nblock 1\n";
    for (int i = 0; i <= ELObjTemplate::kMaxDepth; ++i) source += "end\nend\n";
    source += "end\n";
    ELObjTemplateManager compiled;
    Compile(source, compiled);
    std::vector<std::uint8_t> bytes = Bytes(compiled);
    ELObjTemplateManager m;
    qw::Archive ar(bytes);
    EXPECT_THROW(m.Serialize(ar), qw::ArchiveError);
}

class TemplateFile : public ::testing::Test {
protected:
    // Each test gets an empty temporary resource folder and a fresh reporter.
    void SetUp() override {
        SetLibraryReporter(&reporter);
        SetAppFolder(AppFolderRes, res.Path());
    }
    void TearDown() override {
        SetLibraryReporter(nullptr);
        SetAppFolder(AppFolderRes, "");
    }
    TempFolder res;
    RecordingReporter reporter;
};

TEST_F(TemplateFile, LoadFileCases) {
    ELObjTemplateManager m;
    Compile("template Kept\nend\n", m);
    // Missing: reported, the manager stays as it was.
    EXPECT_EQ(m.LoadFile(), 0);
    EXPECT_EQ(m.Count(), 1);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_NE(reporter.messages[0].find("templates.dat"), std::string::npos);

    // A count of 0 loads, empties the manager and succeeds.
    res.Write("templates.dat", std::string("\x01\x00\x00\x00\x00\x00", 6));
    EXPECT_EQ(m.LoadFile(), 1);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(reporter.messages.size(), 1u);

    // Damaged: reported once, the manager is left empty.
    Compile("template A\nend\n", m);
    // The count promises more templates than the remaining bytes hold. LoadFile reports the damage
    // and leaves the manager empty, even though it held A.
    res.Write("templates.dat", std::string("\x01\x00\x02\x00\x00\x00\x01\x00", 8));
    EXPECT_EQ(m.LoadFile(), 0);
    EXPECT_EQ(m.Count(), 0);
    ASSERT_EQ(reporter.messages.size(), 2u);
    EXPECT_NE(reporter.messages[1].find("damaged"), std::string::npos);
}

// Two options share bit 0, the option with bit 4 sits beyond the others, and the options entry is
// the first entry of the only template.
ELTemplate* OptionsEntry(ELObjTemplateManager& m) {
    Compile("template T\nentry options O\noption bit=0 text=Z description=Zero\n"
            "option bit=1 text=a description=A\noption bit=2 text=b description=B\n"
            "option bit=4 text=c description=C\noption bit=0 text=Y description=Nil\nend\nend\n",
            m);
    return m.head->head;
}

TEST(ObjectTemplates, OptionTables) {
    ELObjTemplateManager m;
    ELTemplate* e = OptionsEntry(m);
    Vector<CStringWithID> table;
    // With mask 2, the table holds Z (bit 0), b (bit 2) and Y (bit 0), while a and c are left out.
    e->FillOptions(table, 2);
    ASSERT_EQ(table.Size(), 3);
    EXPECT_EQ(table[0].id, 0);
    EXPECT_EQ(table[1].id, 2);
    EXPECT_EQ(table[1].text, "b");
    EXPECT_EQ(table[2].text, "Y");

    std::string out = "old";
    // Trace: 5 is 1 + 4, which picks descriptions A and C joined by " + ". 8 matches no option, so
    // out is cleared and the call returns false. 0 matches both bit-0 options, whose descriptions
    // are joined with no separator.
    EXPECT_TRUE(e->DescribeOptions(5, out));
    EXPECT_EQ(out, "A + C");
    EXPECT_FALSE(e->DescribeOptions(8, out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(e->DescribeOptions(0, out));
    EXPECT_EQ(out, "ZeroNil");

    e->type = ELTemplate::Double; // other kinds leave the outputs alone
    out = "kept";
    EXPECT_FALSE(e->DescribeOptions(5, out));
    EXPECT_EQ(out, "kept");
    // The table keeps its previous three entries and is not cleared.
    e->FillOptions(table, 2);
    EXPECT_EQ(table.Size(), 3);
}

TEST(ObjectTemplates, SelectionsAndTypeNames) {
    ELObjTemplateManager m;
    Compile("template T\nentry selector S\nselection id=3 text=x\nselection id=8 text=y\nend\nend\n", m);
    Vector<CStringWithID> table;
    m.head->head->FillSelections(table);
    ASSERT_EQ(table.Size(), 2);
    EXPECT_EQ(table[1].id, 8);
    EXPECT_EQ(table[1].text, "y");

    ELTemplate e;
    const char* names[] = {"UNKNOWN - ERROR", "double", "string", "options",
                           "selector",        "switch", "format", "UNKNOWN - ERROR"};
    // Codes 1 through 6 have names, while 0 and 7 both give the error text.
    for (int type = 0; type <= 7; ++type) {
        e.type = type;
        EXPECT_EQ(e.GetTypeName(), names[type]);
    }
}

TEST(ObjectTemplates, SelectionNameChecks) {
    std::string text = "A = 1\nB = 2\nC = 3";
    CharStream stream(text);
    SymbolParser p(stream);
    p.ParseStatements();
    struct Case {
        const char* required;
        const char* excludes;
        bool result;
    };
    // A;D fails because D is undefined, and A;;D passes because reading stops at the empty name.
    // An empty required list passes only when an exclude list is given and none of its names is
    // defined.
    const Case cases[] = {
        {"", "", false},    {"A;B", "", true}, {"A;B", "C", false}, {"A;B", "D", true},
        {"A;D", "", false}, {"", "D", true},   {"A;;D", "", true}, // an empty name ends the list
        {"A;B;", "", true},
    };
    for (const Case& c : cases) {
        ELSelection s;
        s.requiredNames = c.required;
        s.excludedNames = c.excludes;
        EXPECT_EQ(s.CheckNames(p.symbols), c.result) << c.required << " / " << c.excludes;
    }
}

TEST(ObjectTemplates, SeedsArePredefinedAndDoNotOverride) {
    ELObjTemplateManager m;
    Compile("template T\nseed A 5\nseed B 6\nend\n", m);
    std::string text = "A = 1";
    CharStream stream(text);
    SymbolParser p(stream);
    p.ParseStatements();
    // DefineSeeds runs after the text is parsed, yet the parsed A keeps 1; only B takes its seed 6
    // and is marked kPredefined.
    m.head->DefineSeeds(p);
    EXPECT_DOUBLE_EQ(p.GetNumber("A"), 1);
    EXPECT_DOUBLE_EQ(p.GetNumber("B"), 6);
    EXPECT_EQ(p.symbols.Find("B")->flags, Symbol::kPredefined);
}

TEST(TemplateSource, Errors) {
    // Each case pairs bad source with the 1-based line the error must name. A missing end is
    // reported at the line after the last.
    const std::pair<const char*, int> cases[] = {
        {"template T\n", 2},     // end missing
        {"end\n", 1},            // end without a scope
        {"entry double X\n", 1}, // entry outside a template
        {"template T\nentry real X\nend\nend\n", 2},
        {"template T\nentry double X\nflags bogus\nend\nend\n", 3},
        {"template T\nentry double X\ndefault abc\nend\nend\n", 3},
        {"template T\nentry double X\nblock 1\nend\nend\nend\n", 3},
        {"template T\nentry double X\nlabel \"open\nend\nend\n", 3},
        {"template T\nentry double X\nhelp 99999999999\nend\nend\n", 3},
        {"template T\nentry double X\noption bit=1 colour=red\nend\nend\n", 3},
    };
    for (const auto& [source, line] : cases) {
        ELObjTemplateManager m;
        try {
            Compile(source, m);
            // Reaching this line means the bad source compiled without throwing.
            ADD_FAILURE() << source;
        } catch (const TemplateSourceError& e) {
            EXPECT_EQ(e.line, line) << source << e.what();
        }
    }
}

} // namespace
