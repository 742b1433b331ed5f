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
