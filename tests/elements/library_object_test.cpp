/*
 * Exercises LibraryObject and ELTemplateLibrary against a template source that each fixture
 * compiles in SetUp. The fixture compiles kTemplates into a manager and installs it and a
 * recording reporter as globals. It then binds a "Chip" object so that each template entry gets a
 * child field. Tests wrap model bodies in a .model/.endmodel frame, parse them, and read fields
 * back through the typed getters. TearDown clears the globals, so every test relies on SetUp
 * having run first. The derived fixture adds a temporary resource folder from which library files
 * are opened.
 */
#include "elements/app_folders.h"
#include "elements/library_object.h"
#include "elements/object_templates.h"
#include "elements/scrambled_file.h"
#include "elements/template_library.h"
#include "elements/template_source.h"
#include "elements_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using qwtest::RecordingReporter;
using qwtest::TempFolder;

// Chip covers every field kind. Its library-default entries supply values when they are omitted, a
// selector Kind picks an id from its selections, and a switch Kind reads the block keyed by that
// id. Seeded puts seeds on underscore names. Tasks pairs an options field with a switch whose
// blocks match by shared bits. In these tests the order-0 selection of Kind is not picked even
// when A is defined.
const char kTemplates[] = R"(
template Chip
    seed FSK 2
    entry double Freq
        library Freq
    end
    entry double Gain
        library Gain
        default 3
        flags library-default
    end
    entry double Spare
        library Spare
        flags optional
    end
    entry string Name
        library Name
    end
    entry string Note
        library Note
        default-text "none"
        flags library-default
    end
    entry options Mods
        library Mods
        option-mask 3
        default 1
        flags library-default
    end
    entry double A
        library A
        flags optional
    end
    entry double B
        library B
        flags optional
    end
    entry double C
        library C
        flags optional
    end
    entry double D
        library D
        flags optional
    end
    entry selector Kind
        library Kind
        selection id=10 order=2 requires=B
        selection id=20 order=1 requires="A;C" excludes=D
        selection id=30 order=0 requires=A
    end
    entry switch Kind
        library Kind
        block 10
            entry double OnlyTen
                library OnlyTen
            end
        end
        block 20
            entry double OnlyTwenty
                library OnlyTwenty
            end
        end
        block -1
            entry double Neither
                library Neither
                flags optional
            end
        end
    end
    entry string views
        library views
        flags optional
    end
    entry string Mode
        library Mode
        flags optional
    end
    entry format Layout
        layout 1
    end
end
template Seeded
    seed _model 1
    seed _file 2
    entry double X
        library X
    end
end
template Tasks
    entry options Show
        library show
        option-mask 7
        default 0
        flags library-default
    end
    entry switch Show
        library show
        block 1
            entry double One
                library one
                flags optional
            end
        end
        block 2
            entry double Two
                library two
                flags optional
            end
        end
        block 4
            entry double Four
                library four
                flags optional
            end
        end
        block 5
            entry double Five
                library five
                flags optional
            end
        end
        block -1
            entry double Other
                library other
                flags optional
            end
        end
    end
end
)";

// gtest builds a fresh fixture for each test, so fields parsed in one test do not carry over to
// another.
class LibraryObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // Templates must be compiled and installed before BindTemplate, because binding finds
        // "Chip" through the installed manager.
        ReadTemplateSource(kTemplates, manager);
        SetTemplateManager(&manager);
        SetLibraryReporter(&reporter);
        // Binding here creates the sixteen child fields that the tests count and read.
        object.BindTemplate(nullptr);
    }
    // Clearing both globals keeps later code from reaching a manager or reporter owned by a
    // destroyed fixture.
    void TearDown() override {
        SetTemplateManager(nullptr);
        SetLibraryReporter(nullptr);
    }
    // Names the model Test, which is the name the error reports quote. ParseModel appends to
    // errors, as the "previous" prefix in ErrorReportLayout shows.
    bool Parse(const std::string& body, std::string& errors) {
        std::string text = ".model Test\n" + body + "\n.endmodel\n";
        return object.ParseModel(&text, errors);
    }

    ELObjTemplateManager manager;
    RecordingReporter reporter;
    // Only the template name is given here; BindTemplate resolves the template later.
    LibraryObject object{"Chip"};
};

// This is the smallest clean body. Freq and Name have no default and are not optional, and A plus
// C satisfy the order-1 selection, which picks id 20 and so requires OnlyTwenty.
const char kComplete[] = "Freq = 433.92M\nName = \"ZR\"\nA = 1\nC = 1\nOnlyTwenty = 5\n";

TEST_F(LibraryObjects, BindingCreatesOneFieldPerEntry) {
    ASSERT_EQ(object.objectTemplate, manager.Find("Chip"));
    // Freq Gain Spare Name Note Mods A B C D Kind OnlyTen OnlyTwenty Neither views Mode
    EXPECT_EQ(object.CountChildren(), 16);
    // The selector and the switch share the name Kind but yield one field, a LibDouble holding the
    // chosen id; Note is a string entry, so it becomes a LibString.
    EXPECT_NE(dynamic_cast<LibDouble*>(object.FindChild("Kind")), nullptr);
    EXPECT_NE(dynamic_cast<LibString*>(object.FindChild("Note")), nullptr);
    // Binding again reuses the fields.
    YASymbol* freq = object.FindChild("Freq");
    // Because children are looked up by name, a pointer taken before rebinding still points at the
    // live field.
    object.BindTemplate(nullptr);
    EXPECT_EQ(object.FindChild("Freq"), freq);
    EXPECT_EQ(object.CountChildren(), 16);
}

TEST_F(LibraryObjects, CompleteModel) {
    std::string errors;
    // ParseModel only appends, so an empty string after success shows that nothing was written.
    ASSERT_TRUE(Parse(kComplete, errors)) << errors;
    EXPECT_EQ(errors, "");
    double v = 0;
    EXPECT_TRUE(object.GetDouble("Freq", v));
    // The M suffix scales by a million: 433.92M reads as 433.92e6.
    EXPECT_DOUBLE_EQ(v, 433.92e6);
    // Template defaults stand in for omitted fields and read as values.
    EXPECT_TRUE(object.GetDouble("Gain", v));
    EXPECT_DOUBLE_EQ(v, 3);
    // kDefaultUsed records that the value came from the template default and not from the text.
    EXPECT_TRUE(static_cast<LibVariable*>(object.FindChild("Gain"))->fieldFlags & LibVariable::kDefaultUsed);
    EXPECT_FALSE(object.GetDouble("Spare", v)); // optional and absent: undefined
    std::string s;
    EXPECT_TRUE(object.GetString("Note", s));
    EXPECT_EQ(s, "none");
    EXPECT_TRUE(object.GetDouble("Mods", v));
    // The default 1 lies inside option-mask 3, so no unknown-options message is raised.
    EXPECT_DOUBLE_EQ(v, 1);
    // Selection of rank 1 holds (A and C defined, D not).
    EXPECT_TRUE(object.GetDouble("Kind", v));
    // Trace: rank 1 needs A and C and excludes D. kComplete sets A and C only, so Kind becomes id
    // 20 and the switch reads block 20.
    EXPECT_DOUBLE_EQ(v, 20);
    EXPECT_TRUE(object.GetDouble("OnlyTwenty", v));
    EXPECT_DOUBLE_EQ(v, 5);
    EXPECT_FALSE(object.GetDouble("OnlyTen", v)); // its block was not read
    // Neither sits in the -1 block, which is not read because block 20 matched.
    EXPECT_FALSE(object.GetDouble("Neither", v));
    EXPECT_FALSE(object.GetDouble("Absent", v));
    EXPECT_FALSE(object.GetDouble("Name", v)); // a string field is not a number
}

TEST_F(LibraryObjects, SeedsAreUsableAndNeverUnused) {
    std::string errors;
    // FSK is a Chip seed of 2, defined before the text, so Gain = FSK * 2 gives 4. FSK is not
    // listed as unused, which would otherwise fail the parse.
    EXPECT_TRUE(Parse(std::string(kComplete) + "Gain = FSK * 2", errors)) << errors;
    double v = 0;
    object.GetDouble("Gain", v);
    EXPECT_DOUBLE_EQ(v, 4);
}

TEST_F(LibraryObjects, ErrorReportLayout) {
    // A syntax error in the fifth statement: the first four are still read,
    // and the report holds the missing fields and the syntax error.
    std::string errors = "previous\n";
    // Divide by zero stops the parse at Freq. Gain = 7 came earlier and is kept, while Freq and
    // Name stay undefined and are reported as missing.
    EXPECT_FALSE(Parse("A = 1\nC = 1\nOnlyTwenty = 2\nGain = 7\nFreq = 1 / 0\nName = \"x\"", errors));
    double v = 0;
    EXPECT_TRUE(object.GetDouble("Gain", v));
    EXPECT_DOUBLE_EQ(v, 7);
    // Each report block is framed by rules of 39 dashes.
    const std::string rule = std::string(39, '-') + "\n";
    // The expected layout is: the old text, a blank line, a rule, the heading, a rule, the
    // missing-field lines, the syntax line ending in a space, and then the closing rule with no
    // newline before it.
    EXPECT_EQ(errors, "previous\n\n" + rule + "Errors in model \"Test\"\n" + rule +
                          "Symbol \"Freq\" must be defined\n"
                          "Symbol \"Name\" must be defined\n"
                          "Syntax Error in model Test: Divide by zero " +
                          rule);
}

TEST_F(LibraryObjects, UnusedSymbolsLayout) {
    std::string errors;
    // Unused names go four to a row, each followed by two tabs; a fifth name starts a new row
    // ending in its tabs and a newline.
    EXPECT_FALSE(Parse(std::string(kComplete) + "u1 = 1\nu2 = 2\nu3 = 3\nu4 = 4\nu5 = 5", errors));
    EXPECT_NE(errors.find("Error in model \"Test\" - unused symbols:\nu1\t\tu2\t\tu3\t\tu4\nu5\t\t\n"),
              std::string::npos)
        << errors;
    errors.clear();
    EXPECT_FALSE(Parse(std::string(kComplete) + "u1 = 1\nu2 = 2\nu3 = 3\nu4 = 4", errors));
    // With exactly four names the row's newline is followed by the list's own closing newline,
    // giving two in a row.
    EXPECT_NE(errors.find("unused symbols:\nu1\t\tu2\t\tu3\t\tu4\n\n"), std::string::npos) << errors;
    // A symbol of a block that was not selected is unused.
    errors.clear();
    // OnlyTen belongs to block 10, but kComplete selects id 20.
    EXPECT_FALSE(Parse(std::string(kComplete) + "OnlyTen = 1", errors));
    EXPECT_NE(errors.find("unused symbols:\nOnlyTen\t\t\n"), std::string::npos) << errors;
}

TEST_F(LibraryObjects, ReservedNamesAreReportedButFieldsStillRead) {
    // A model text cannot write a name that begins with "_"; a template seed
    // can, and then takes the name that the parse reserves for the model.
    LibraryObject seeded("Seeded");
    // A local object still binds through the global manager that SetUp installed.
    seeded.BindTemplate(nullptr);
    std::string text = ".model S\nX = 4\n.endmodel\n";
    std::string errors;
    EXPECT_FALSE(seeded.ParseModel(&text, errors));
    EXPECT_NE(errors.find("\nError in model \"S\" - variable \"_model\" already defined\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("\nError in model \"S\" - variable \"_file\" already defined\n"),
              std::string::npos);
    double v = 0;
    // The seed collisions do not stop the body, and X keeps its value 4.
    EXPECT_TRUE(seeded.GetDouble("X", v));
    EXPECT_DOUBLE_EQ(v, 4);
}

TEST_F(LibraryObjects, TypedFieldChecks) {
    struct Case {
        const char* body;
        const char* message; // expected in the report
        const char* field;   // left undefined
    };
    // Each case sets the other required fields, so the report holds just the named failure. The
    // last case sets A and D: D fails rank 1 and the missing B fails rank 2, so Kind gets no id.
    const Case cases[] = {
        {"Name = \"x\"\nA = 1\nC = 1\nFreq = \"text\"", "Symbol \"Freq\" must be NUMBER\n", "Freq"},
        {"Freq = 1\nA = 1\nC = 1\nName = 5", "Symbol \"Name\" must be type STRING\n", "Name"},
        {"Freq = 1\nName = \"x\"\nA = 1\nC = 1\nMods = {1, 2}", "Symbol \"Mods\" must be NUMBER\n", "Mods"},
        {"Freq = 1\nName = \"x\"\nA = 1\nD = 1",
         "Unable to determine value of \"Kind\" from defined parameters\n", "Kind"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_FALSE(Parse(c.body, errors)) << c.body;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        auto* field = static_cast<LibVariable*>(object.FindChild(c.field));
        // A type mismatch leaves the field flagged kUndefined and not holding the mismatched
        // value.
        EXPECT_TRUE(field->fieldFlags & LibVariable::kUndefined) << c.field;
        double v = 0;
        std::string s;
        EXPECT_FALSE(object.GetDouble(c.field, v) || object.GetString(c.field, s)) << c.field;
    }
}

TEST_F(LibraryObjects, OptionsOutsideTheMaskAreReportedAndKept) {
    std::string errors;
    // 5 sets the bit of value 4, which lies outside option-mask 3.
    EXPECT_FALSE(Parse(std::string(kComplete) + "Mods = 5", errors));
    EXPECT_NE(errors.find("Symbol \"Mods\" has unknown options selected\n"), std::string::npos);
    double v = 0;
    // The out-of-mask value is reported, but it is still stored and readable.
    EXPECT_TRUE(object.GetDouble("Mods", v));
    EXPECT_DOUBLE_EQ(v, 5);
}

TEST_F(LibraryObjects, SelectorFallsBackToLaterRanks) {
    std::string errors;
    // Rank 1 needs A and C; rank 2 needs B. Rank 0 is never tried.
    EXPECT_TRUE(Parse("Freq = 1\nName = \"x\"\nB = 1\nA = 1\nOnlyTen = 3", errors)) << errors;
    double v = 0;
    EXPECT_TRUE(object.GetDouble("Kind", v));
    // A and B are set but C is not, so rank 1 fails and rank 2 picks id 10, which reads block 10.
    EXPECT_DOUBLE_EQ(v, 10);
    EXPECT_TRUE(object.GetDouble("OnlyTen", v));
}

TEST_F(LibraryObjects, VectorsAndStrings) {
    std::string errors;
    // Values come before the semicolon and the default after it. Spare has the three values 1, 2,
    // 3 and the default 2.5, and views has a and b with the default b.
    ASSERT_TRUE(Parse(std::string(kComplete) +
                          "Spare = {1, 2, 3; 2.5}\nviews = {\"a\", \"b\"; \"b\"}\nMode = \"only\"",
                      errors))
        << errors;
    double v = 0;
    EXPECT_FALSE(object.GetDouble("Spare", v)); // a vector is not one number
    Vector<double> values;
    // GetDoubleVector returns the element count: 3 here, 1 for a scalar and 0 for a string field.
    EXPECT_EQ(object.GetDoubleVector("Spare", values), 3);
    EXPECT_DOUBLE_EQ(values[2], 3);
    EXPECT_EQ(object.GetDoubleVector("Freq", values), 1);
    EXPECT_DOUBLE_EQ(values[0], 433.92e6);
    EXPECT_EQ(object.GetDoubleVector("Name", values), 0);
    auto* spare = static_cast<LibDouble*>(object.FindChild("Spare"));
    // A vector with a default sets both flags, and the scalar value field holds the default.
    EXPECT_EQ(spare->fieldFlags, LibVariable::kVector | LibVariable::kVectorDefault);
    EXPECT_DOUBLE_EQ(spare->value, 2.5);

    // GetViewList appends and does not clear, so "kept" stays first.
    std::vector<std::string> views = {"kept"};
    std::string def;
    EXPECT_TRUE(object.GetViewList(views, &def));
    EXPECT_EQ(views, (std::vector<std::string>{"kept", "a", "b"}));
    EXPECT_EQ(def, "b");
    std::string s;
    EXPECT_FALSE(object.GetString("views", s)); // a vector is not one text
    Vector<std::string> modes;
    EXPECT_EQ(object.GetModeNames(modes), 1);
    EXPECT_EQ(modes[0], "only");
}

TEST_F(LibraryObjects, UndefinedViewsAddNothing) {
    std::string errors;
    ASSERT_TRUE(Parse(kComplete, errors));
    std::vector<std::string> views;
    // With views undefined, nothing is added but the call still returns true, and a null default
    // pointer is accepted.
    EXPECT_TRUE(object.GetViewList(views, nullptr));
    EXPECT_TRUE(views.empty());
    Vector<std::string> modes;
    EXPECT_EQ(object.GetModeNames(modes), 0);
    // With no template of that name, objectTemplate stays null and GetViewList returns false.
    LibraryObject unbound("NoSuchTemplate");
    unbound.BindTemplate(nullptr);
    EXPECT_EQ(unbound.objectTemplate, nullptr);
    EXPECT_FALSE(unbound.GetViewList(views, nullptr));
}

TEST_F(LibraryObjects, QuotedModelNameAndNullText) {
    // x is not a template field, so the parse fails with an unused symbol and the heading keeps
    // the quoted name's space.
    std::string text = ".model \"Quoted name\"\nx = 1\n.endmodel\n";
    std::string errors;
    EXPECT_FALSE(object.ParseModel(&text, errors));
    EXPECT_NE(errors.find("Errors in model \"Quoted name\""), std::string::npos);
    errors.clear();
    // A null text returns true and writes nothing.
    EXPECT_TRUE(object.ParseModel(nullptr, errors));
    EXPECT_EQ(errors, "");
    // A text that fails at its first token still reports the missing fields.
    std::string bad = "#";
    // No header is read, so the model name in the syntax line is empty, giving "model :".
    EXPECT_FALSE(object.ParseModel(&bad, errors));
    EXPECT_NE(errors.find("Syntax Error in model : Syntax error - bad token "), std::string::npos) << errors;
    EXPECT_NE(errors.find("Symbol \"Freq\" must be defined"), std::string::npos) << errors;
}

TEST_F(LibraryObjects, OptionsSwitchReadsEveryMatchingBlock) {
    LibraryObject tasks("Tasks");
    tasks.BindTemplate(nullptr);
    // show = 5 sets the bits of values 1 and 4.
    std::string text = ".model T\nshow = 5\none = 1\ntwo = 2\nfour = 4\nfive = 5\nother = 9\n.endmodel\n";
    std::string errors;
    EXPECT_FALSE(tasks.ParseModel(&text, errors));
    // Blocks 1, 4 and 5 share a bit with 5; block 2 and the default do not apply.
    EXPECT_NE(errors.find("unused symbols:\ntwo\t\tother\t\t\n"), std::string::npos) << errors;
    double v = 0;
    EXPECT_TRUE(tasks.GetDouble("one", v));
    EXPECT_TRUE(tasks.GetDouble("four", v));
    EXPECT_TRUE(tasks.GetDouble("five", v));
    EXPECT_FALSE(tasks.GetDouble("two", v));
    // With no keyed block matching, the default block is read.
    std::string none = ".model N\nshow = 0\nother = 9\n.endmodel\n";
    errors.clear();
    // 0 shares no bit with the keys 1, 2, 4 or 5.
    EXPECT_TRUE(tasks.ParseModel(&none, errors)) << errors;
    EXPECT_TRUE(tasks.GetDouble("other", v));
    EXPECT_DOUBLE_EQ(v, 9);
}

TEST_F(LibraryObjects, FieldOfTheWrongClassIsNotDuplicated) {
    LibraryObject fixed("Chip");
    LibDouble name("Name"); // the template wants a string field of this name
    // BindTemplate finds this Name child of the wrong class and leaves it unbound instead of
    // adding a second Name, so the count still reaches 16.
    fixed.AddChildNotOwned(&name);
    fixed.BindTemplate(nullptr);
    EXPECT_EQ(fixed.FindChild("Name"), &name);
    EXPECT_EQ(name.entry, nullptr);
    EXPECT_EQ(fixed.CountChildren(), 16);
    // name lives on the stack and is not owned, so it is detached before both go out of scope.
    fixed.RemoveChild(&name);
}

TEST_F(LibraryObjects, DumpListsFields) {
    LibraryObject small("Small");
    LibDouble d("d");
    d.value = 2;
    d.fieldFlags = 0;
    small.AddChildNotOwned(&d);
    std::ostringstream out;
    small.Dump(out);
    // A field with no template entry prints "(no template)" where the entry name would go.
    EXPECT_EQ(out.str(), "LibDouble: d (no template) flags 0 = 2\n");
    small.RemoveChild(&d);
}

// Registers a temporary folder as the resource folder, from which ELTemplateLibrary opens files by
// name.
class TemplateLibraries : public LibraryObjects {
protected:
    void SetUp() override {
        LibraryObjects::SetUp();
        SetAppFolder(AppFolderRes, res.Path());
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp.
        SetAppFolder(AppFolderRes, "");
        LibraryObjects::TearDown();
    }
    void WriteScrambled(const std::string& name, std::string text) {
        // Open reads files in the ScrambleBytes form, so plain text passes through it before
        // writing.
        ScrambleBytes(text);
        res.Write(name, text);
    }
    TempFolder res;
};

TEST_F(TemplateLibraries, LoadsModelsAndReportsBrokenOnesOnce) {
    // Good is complete. Bad lacks Name and the selector's fields.
    WriteScrambled("chips.ldr",
                   std::string(".model Good\n") + kComplete + ".endmodel\n.model Bad\nFreq = 1\n.endmodel\n");
    ELTemplateLibrary lib("Chip");
    ASSERT_NE(lib.root, nullptr);
    EXPECT_EQ(lib.root->objectTemplate, manager.Find("Chip"));
    // Open returns 1 on success and indexes both models.
    ASSERT_EQ(lib.Open("chips.ldr"), 1);
    EXPECT_EQ(lib.count, 2);
    std::unique_ptr<LibraryObject> object = lib.NewObject();
    EXPECT_TRUE(lib.LoadModel(object.get(), "Good"));
    double v = 0;
    EXPECT_TRUE(object->GetDouble("Freq", v));

    EXPECT_FALSE(lib.LoadModel(object.get(), "Bad"));
    EXPECT_NE(lib.lastErrors.find("Symbol \"Name\" must be defined"), std::string::npos);
    // A repeated failure of the same model adds no second reporter message, though lastErrors is
    // refilled.
    EXPECT_FALSE(lib.LoadModel(object.get(), "Bad"));
    ASSERT_EQ(reporter.messages.size(), 1u); // reported once
    EXPECT_EQ(reporter.messages[0].rfind("Error in file: chips.ldr\n", 0), 0u);
    // An unknown model name fails without reporting.
    EXPECT_FALSE(lib.LoadModel(object.get(), "Absent"));
    EXPECT_EQ(reporter.messages.size(), 1u);

    std::string text;
    // ReadBlock takes a zero-based index and returns the model's raw text; index 2 is past the
    // count of 2.
    EXPECT_TRUE(lib.ReadBlock(1, text));
    EXPECT_EQ(text, ".model Bad\nFreq = 1\n.endmodel\n");
    EXPECT_FALSE(lib.ReadBlock(2, text));
}

TEST_F(TemplateLibraries, IndexProblemsAreReported) {
    ELTemplateLibrary lib("Chip");
    // Each failed Open returns 0 and reports one message.
    EXPECT_EQ(lib.Open("missing.ldr"), 0);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], "Unable to open file missing.ldr");

    // A stray directive inside a model is reported at its line, and no models are counted.
    WriteScrambled("broken.ldr", ".model A\n.oops\n.endmodel\n");
    EXPECT_EQ(lib.Open("broken.ldr"), 0);
    EXPECT_EQ(reporter.messages.back(), "Error in file: broken.ldr\nLine 2: .endmodel expected");
    EXPECT_EQ(lib.count, 0);

    // Padding of kScrambledFileLimit bytes plus a model pushes the file over the limit, so it is
    // refused and the message names the limit.
    std::string big = ".model A\n.endmodel\n" + std::string(kScrambledFileLimit, ';');
    WriteScrambled("big.ldr", big);
    EXPECT_EQ(lib.Open("big.ldr"), 0);
    EXPECT_NE(reporter.messages.back().find("larger than 100000 bytes"), std::string::npos);
}

} // namespace
