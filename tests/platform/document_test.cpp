#include "platform/archive.h"
#include "platform/document.h"
#include "platform/files.h"
#include "platform/ui_services.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A document holding one number and one text in its file.
class NumberDoc : public qw::Document {
public:
    void Serialize(qw::Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteUInt16(1);
            ar.WriteInt32(value);
            ar.WriteString(text);
        } else {
            ar.ReadUInt16();
            value = ar.ReadInt32();
            text = ar.ReadString();
        }
    }
    void DeleteContents() override {
        value = 0;
        text.clear();
    }
    int value = 0;
    std::string text;
};

struct CountingView : qw::View {
    void OnUpdate(qw::View*, long hint) override { updates.push_back(hint); }
    void OnDocumentTitleChanged() override { ++titleChanges; }
    std::vector<long> updates;
    int titleChanges = 0;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qw_doc_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        presenter.messages.clear();
        presenter.answer.reset();
    }
    void TearDown() override {
        presenter.answer.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    qw::HeadlessPresenter& presenter = qw::GetHeadlessPresenter();
};

TEST_F(DocumentTest, SaveAndOpenRoundTripClearTheModifiedFlag) {
    NumberDoc a;
    a.value = 42;
    a.text = "caf\xC3\xA9";
    a.SetModifiedFlag();
    ASSERT_TRUE(a.OnSaveDocument(dir / "a.bin"));
    EXPECT_FALSE(a.IsModified());
    EXPECT_EQ(a.GetTitle(), "a.bin");

    NumberDoc b;
    ASSERT_TRUE(b.OnOpenDocument(dir / "a.bin"));
    EXPECT_EQ(b.value, 42);
    EXPECT_EQ(b.text, "caf\xC3\xA9");
    EXPECT_EQ(b.GetPathName(), dir / "a.bin");
}

TEST_F(DocumentTest, ShortFileFailsToOpenWithAMessageAndLeavesEmptyContents) {
    qw::WriteFileAtomically(dir / "short.bin", std::string("\x01\x00\x2A", 3));
    NumberDoc d;
    d.value = 7;
    EXPECT_FALSE(d.OnOpenDocument(dir / "short.bin"));
    EXPECT_EQ(d.value, 0);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_NE(presenter.messages[0].text.find("Unable to open"), std::string::npos);
}

TEST_F(DocumentTest, SaveModifiedAsksAndFollowsTheAnswer) {
    NumberDoc d;
    d.SetTitle("Design1");
    EXPECT_TRUE(d.SaveModified()); // not modified: nothing asked
    EXPECT_TRUE(presenter.messages.empty());

    d.SetModifiedFlag();
    presenter.answer = qw::MsgResult::Cancel;
    EXPECT_FALSE(d.SaveModified());
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text, "Save changes to Design1?");
    EXPECT_EQ(presenter.messages[0].buttons, qw::MsgButtons::YesNoCancel);

    presenter.answer = qw::MsgResult::No;
    EXPECT_TRUE(d.SaveModified());
    EXPECT_TRUE(d.IsModified()); // discarded, not saved

    // Yes without a path asks for one; the headless presenter cancels that.
    presenter.answer = qw::MsgResult::Yes;
    EXPECT_FALSE(d.SaveModified());
    d.SetPathName(dir / "d.bin");
    EXPECT_TRUE(d.SaveModified());
    EXPECT_FALSE(d.IsModified());
    EXPECT_TRUE(fs::exists(dir / "d.bin"));
}

// A document that says what Save would write: the number document's own
// archive. Its mark follows a comparison with the file.
class ComparingDoc : public NumberDoc {
public:
    bool ComparesWithFile() const override { return true; }
    bool SavedForm(std::vector<std::uint8_t>& bytes) override {
        qw::Archive ar;
        Serialize(ar);
        bytes = ar.TakeBytes();
        return true;
    }
};

struct CheckView : CountingView {
    void OnModifiedCheckDue() override { ++checksAsked; }
    int checksAsked = 0;
};

TEST_F(DocumentTest, TheMarkOfAComparingDocumentIsWhetherSaveWouldWriteOtherBytes) {
    ComparingDoc doc;
    CheckView view;
    view.SetDocument(&doc);
    doc.value = 5;
    doc.text = "five";
    // Never saved: a change in itself.
    EXPECT_TRUE(doc.CheckModified(true));
    const fs::path file = dir / "five.num";
    ASSERT_TRUE(doc.OnSaveDocument(file));
    EXPECT_FALSE(doc.CheckModified(true));
    // The same file opened: nothing to save.
    ComparingDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(file));
    EXPECT_FALSE(opened.CheckModified(true));

    const struct {
        const char* what;
        int value;
        bool mark; // set by the edit, as an edit marks its document
        bool changed;
    } steps[] = {
        {"a change that says so", 6, true, true},
        {"the change taken back", 5, true, false},
        {"a change that says nothing", 7, false, true},
        {"taken back without a word", 5, false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const int asked = view.checksAsked;
        doc.value = s.value;
        if (s.mark)
            doc.SetModifiedFlag(true);
        else
            doc.RequestModifiedCheck();
        // An explicit mark shows at once; the view is asked to compare.
        EXPECT_TRUE(doc.IsModifiedCheckDue());
        if (s.mark) EXPECT_TRUE(doc.IsModified());
        EXPECT_GT(view.checksAsked, asked);
        EXPECT_EQ(doc.CheckModified(), s.changed);
        EXPECT_EQ(doc.IsModified(), s.changed);
        EXPECT_FALSE(doc.IsModifiedCheckDue());
        // Close asks exactly when there is something to save.
        presenter.messages.clear();
        presenter.answer = qw::MsgResult::Cancel;
        EXPECT_EQ(doc.SaveModified(), !s.changed);
        EXPECT_EQ(presenter.messages.size(), s.changed ? 1u : 0u);
    }
    // A document that cannot compare keeps the marks its edits set.
    NumberDoc plain;
    plain.RequestModifiedCheck();
    EXPECT_FALSE(plain.IsModifiedCheckDue());
    plain.SetModifiedFlag(true);
    EXPECT_TRUE(plain.CheckModified(true));
}

TEST_F(DocumentTest, ViewsFollowTheirDocument) {
    auto doc = std::make_unique<NumberDoc>();
    CountingView v1, v2;
    v1.SetDocument(doc.get());
    v2.SetDocument(doc.get());
    doc->UpdateAllViews(&v1, 5);
    EXPECT_TRUE(v1.updates.empty()); // the sender is not told
    EXPECT_EQ(v2.updates, (std::vector<long>{5}));
    doc->SetTitle("T");
    doc->SetModifiedFlag();
    EXPECT_EQ(v1.titleChanges, 2);
    v2.SetDocument(nullptr);
    EXPECT_EQ(doc->GetViews().size(), 1u);
    doc.reset();
    EXPECT_EQ(v1.GetDocument(), nullptr);
}

TEST_F(DocumentTest, HelpTopicFallsBackToTheDefaultTopic) {
    EXPECT_TRUE(qw::ResolveHelpTopic(dir, 196609).empty()); // neither page exists
    qw::WriteFileAtomically(dir / "index.html", "<p>default</p>");
    qw::WriteFileAtomically(dir / "196609.html", "<p>own</p>");
    EXPECT_EQ(qw::ResolveHelpTopic(dir, 196609), dir / "196609.html");
    EXPECT_EQ(qw::ResolveHelpTopic(dir, 196610), dir / "index.html");
    EXPECT_EQ(qw::ResolveHelpTopic(dir, 0), dir / "index.html");
    EXPECT_TRUE(qw::ResolveHelpTopic({}, 196609).empty());
}

} // namespace

namespace {

// Answers the save dialog with a name, as a user would type it.
struct NamingPresenter : qw::HeadlessPresenter {
    NamingPresenter() { qw::SetUiPresenter(this); }
    ~NamingPresenter() override { qw::SetUiPresenter(nullptr); }
    std::optional<fs::path> AskSavePath(const std::string& title, const fs::path& suggested,
                                        const qw::FileType& type) override {
        asked.push_back({title, suggested, type.filter, type.extension});
        return name;
    }
    struct Question {
        std::string title;
        fs::path suggested;
        std::string filter, extension;
    };
    std::vector<Question> asked;
    std::optional<fs::path> name;
};

TEST(FileTypeExtension, ANameWithoutTheExtensionGetsIt) {
    const struct {
        const char* typed;
        const char* extension;
        const char* saved;
    } cases[] = {
        {"/d/noext", ".qor", "/d/noext.qor"},
        {"/d/kept.qor", ".qor", "/d/kept.qor"},
        {"/d/KEPT.QOR", ".qor", "/d/KEPT.QOR"},       // any letter case counts
        {"/d/design.v2", ".qor", "/d/design.v2.qor"}, // another extension is part of the name
        {"/d/name.", ".qor", "/d/name.qor"},          // one dot, not two
        {"/d.qor/noext", ".qor", "/d.qor/noext.qor"}, // only the file's own name counts
        {"/d/qor", ".qor", "/d/qor.qor"},
        {"/d/noext", "", "/d/noext"}, // a type without an extension keeps the name
    };
    for (const auto& c : cases)
        EXPECT_EQ(qw::WithExtension(c.typed, c.extension), fs::path(c.saved)) << c.typed;
}

TEST_F(DocumentTest, ReplacingTheFileThatTheExtensionNamesIsAskedFirst) {
    const qw::FileType designs{"Quenwick Files (*.qor)", ".qor"};
    qw::WriteFileAtomically(dir / "old.qor", std::string("old"));
    // A new name: nothing to ask.
    EXPECT_EQ(qw::ConfirmSavePath(dir / "new", designs), dir / "new.qor");
    // The name as chosen exists: the dialog has asked already.
    EXPECT_EQ(qw::ConfirmSavePath(dir / "old.qor", designs), dir / "old.qor");
    EXPECT_TRUE(presenter.messages.empty());
    // The extension leads to an existing file: the user decides.
    presenter.answer = qw::MsgResult::No;
    EXPECT_EQ(qw::ConfirmSavePath(dir / "old", designs), std::nullopt);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text,
              (dir / "old.qor").string() + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(presenter.messages[0].buttons, qw::MsgButtons::YesNo);
    presenter.answer = qw::MsgResult::Yes;
    EXPECT_EQ(qw::ConfirmSavePath(dir / "old", designs), dir / "old.qor");
}

TEST_F(DocumentTest, SaveAsOffersTheDocumentsFileTypeAndSavesWhereTheDialogSays) {
    NamingPresenter dialog;
    NumberDoc d;
    d.SetTitle("Design1");
    d.SetFileType({"Quenwick Files (*.qor)", ".qor"});
    d.value = 5;
    // Cancelled: nothing saved, the document keeps no path.
    EXPECT_FALSE(d.DoFileSave());
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].title, "Save As");
    EXPECT_EQ(dialog.asked[0].suggested, fs::path("Design1.qor"));
    EXPECT_EQ(dialog.asked[0].filter, "Quenwick Files (*.qor)");
    EXPECT_EQ(dialog.asked[0].extension, ".qor");
    EXPECT_TRUE(d.GetPathName().empty());

    dialog.name = dir / "first.qor";
    ASSERT_TRUE(d.DoFileSave());
    EXPECT_EQ(d.GetPathName(), dir / "first.qor");
    EXPECT_EQ(d.GetTitle(), "first.qor");
    // Save goes to the path without asking; Save As offers the path it has.
    ASSERT_TRUE(d.DoFileSave());
    EXPECT_EQ(dialog.asked.size(), 2u);
    dialog.name = dir / "second.qor";
    ASSERT_TRUE(d.DoSaveAs());
    EXPECT_EQ(dialog.asked.back().suggested, dir / "first.qor");
    EXPECT_EQ(d.GetPathName(), dir / "second.qor");
    NumberDoc back;
    ASSERT_TRUE(back.OnOpenDocument(dir / "second.qor"));
    EXPECT_EQ(back.value, 5);
    // An answer without the extension gets it; replacing "second.qor" so is
    // asked first, and No saves nothing.
    dialog.name = dir / "second";
    dialog.answer = qw::MsgResult::No;
    EXPECT_FALSE(d.DoSaveAs());
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(d.GetPathName(), dir / "second.qor");
    dialog.name = dir / "third";
    ASSERT_TRUE(d.DoSaveAs());
    EXPECT_EQ(d.GetPathName(), dir / "third.qor");
    EXPECT_FALSE(fs::exists(dir / "third"));
}

} // namespace
