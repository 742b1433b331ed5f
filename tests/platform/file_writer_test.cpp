// The one way the program writes a file, over every kind of place a file may
// be written to: what ends up where, what stays a link, the permissions, and
// on every refusal the old bytes, the words said and no temporary file left.
//
// A folder that takes no new file does not stop the superuser, so those cases
// skip as root; run them as another user, for example (from a folder that
// user may read, with a TMPDIR it may write):
//   setpriv --reuid=65534 --regid=65534 --clear-groups quenwick_platform_tests --gtest_filter='FileWriter.*'

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    return qw::ReadFileText(p);
}

void Put(const fs::path& p, const std::string& text, fs::perms mode = fs::perms(0644)) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    fs::permissions(p, mode);
}

fs::perms ModeOf(const fs::path& p) {
    return fs::status(p).permissions() & fs::perms::all;
}

fs::perms NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return fs::perms(0666 & ~mask);
}

// Every entry under `dir`, links and folders included.
int Entries(const fs::path& dir) {
    int n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
}

const std::string kOlder = "the design as it was";
const std::string kNewer = "the design as it is now, longer than before";

struct Case {
    const char* what;
    std::function<void()> make;    // lays out the files in the work folder
    fs::path written;              // the file whose bytes the write changes
    std::optional<fs::perms> mode; // the mode `written` has afterwards
    std::vector<fs::path> links;   // stay links
    std::string refusal;           // the reason of a refused write; empty: it is written
    bool readOnly = false;         // the refusal is the read-only kind
    bool hadFile = false;          // a file was there, and keeps its bytes
    bool byName = false;           // filled by name, as the PDF writer fills it
};

class FileWriter : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("qw_writer_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "work" / "real");
        // The writer's own scratch folder, to see that it is left empty.
        fs::create_directories(root / "scratch");
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        ::setenv("TMPDIR", (root / "scratch").c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp) {
            ::setenv("TMPDIR", oldTmp->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        fs::permissions(root / "work", fs::perms(0755));
        fs::remove_all(root);
    }

    // Lays out the case in an emptied work folder (made read-only when
    // `readOnlyFolder`), writes the newer content to the design's name (or
    // to `written` when that lies elsewhere) and checks the outcome.
    void Check(const Case& c, bool readOnlyFolder = false) {
        SCOPED_TRACE(c.what);
        const fs::path work = root / "work";
        fs::permissions(work, fs::perms(0755));
        for (const auto& e : fs::directory_iterator(work)) fs::remove_all(e.path());
        fs::create_directory(work / "real");
        c.make();
        if (readOnlyFolder) fs::permissions(work, fs::perms(0555));
        const fs::path named = c.written.parent_path() == work / "real" ? work / "design.qor" : c.written;
        const int entriesBefore = Entries(root);
        struct stat before {};
        const bool existed = ::lstat(c.written.c_str(), &before) == 0 && S_ISREG(before.st_mode);

        std::optional<qw::FileError> error;
        bool readOnly = false;
        try {
            if (c.byName) {
                qw::FileReplacement replacement(named);
                std::FILE* f = std::fopen(replacement.TemporaryPath().c_str(), "wb");
                ASSERT_NE(f, nullptr);
                std::fputs(kNewer.c_str(), f);
                std::fclose(f);
                EXPECT_EQ(Read(c.written), kOlder);
                replacement.Commit();
            } else {
                qw::WriteFileAtomically(named, kNewer);
            }
        } catch (const qw::ReadOnlyFileError& e) {
            error = e;
            readOnly = true;
        } catch (const qw::FileError& e) {
            error = e;
        }
        fs::permissions(work, fs::perms(0755));

        if (c.refusal.empty()) {
            ASSERT_FALSE(error) << error->what();
            EXPECT_EQ(Read(c.written), kNewer);
            EXPECT_EQ(ModeOf(c.written), *c.mode);
            // The one new entry is a new file; nothing is left in the scratch folder.
            EXPECT_EQ(Entries(root), entriesBefore + (existed ? 0 : 1));
            // Written in place it stays the same file.
            struct stat after {};
            if (readOnlyFolder && ::stat(c.written.c_str(), &after) == 0) {
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
        } else {
            ASSERT_TRUE(error) << "written";
            EXPECT_EQ(readOnly, c.readOnly) << error->what();
            EXPECT_EQ(error->reason, c.refusal);
            EXPECT_EQ(error->fileKept, c.hadFile);
            const std::string kept = c.hadFile ? " The file that was there is unchanged." : "";
            EXPECT_EQ(error->Sentence("design.qor could not be saved"),
                      "design.qor could not be saved: " + c.refusal + "." + kept);
            if (existed) {
                EXPECT_EQ(Read(c.written), kOlder);
                EXPECT_EQ(ModeOf(c.written), *c.mode);
            } else {
                std::error_code ec;
                EXPECT_FALSE(fs::is_regular_file(c.written, ec));
            }
            EXPECT_EQ(Entries(root), entriesBefore);
        }
        for (const fs::path& link : c.links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    }

    fs::path root;
    std::optional<std::string> oldTmp;
};

TEST_F(FileWriter, WritesWhereTheUserMeantAndRefusesWhatMayNotBeWritten) {
    const fs::path work = root / "work";
    const fs::path design = work / "design.qor";
    const fs::path real = work / "real" / "target.qor";
    const std::string folder = fs::absolute(work).lexically_normal().string();
    const Case cases[] = {
        {"a new file", [] {}, design, NewFileMode(), {}, ""},
        {"an existing file keeps its mode",
         [&] { Put(design, kOlder, fs::perms(0640)); },
         design,
         fs::perms(0640),
         {},
         ""},
        {"a link to a file",
         [&] {
             Put(real, kOlder, fs::perms(0600));
             fs::create_symlink("real/target.qor", design);
         },
         real,
         fs::perms(0600),
         {design},
         "",
         false,
         false,
         true},
        {"a chain of links, absolute and relative",
         [&] {
             Put(real, kOlder, fs::perms(0664));
             fs::create_symlink(real, work / "middle.qor");
             fs::create_symlink("middle.qor", design);
         },
         real,
         fs::perms(0664),
         {design, work / "middle.qor"},
         ""},
        {"a dangling link gets its file",
         [&] { fs::create_symlink("real/target.qor", design); },
         real,
         NewFileMode(),
         {design},
         ""},
        {"a read-only file",
         [&] { Put(design, kOlder, fs::perms(0444)); },
         design,
         fs::perms(0444),
         {},
         "the file is read-only",
         true,
         true},
        {"a link to a read-only file",
         [&] {
             Put(real, kOlder, fs::perms(0400));
             fs::create_symlink("real/target.qor", design);
         },
         real,
         fs::perms(0400),
         {design},
         "the file it links to, " + (work / "real/target.qor").string() + ", is read-only",
         true,
         true},
        {"a missing folder",
         [] {},
         work / "gone" / "design.qor",
         {},
         {},
         "the folder " + folder + "/gone does not exist"},
        {"a folder in the file's place",
         [&] { fs::create_directory(design); },
         design,
         {},
         {},
         "a folder of that name stands in its place"},
        {"a file on the way to the folder",
         [&] { Put(work / "plain", kOlder); },
         work / "plain" / "design.qor",
         {},
         {},
         "a part of the path " + folder + "/plain is not a folder"},
        {"links in a circle",
         [&] {
             fs::create_symlink("second.qor", design);
             fs::create_symlink("design.qor", work / "second.qor");
         },
         design,
         {},
         {design, work / "second.qor"},
         "its symbolic links lead round in a circle or through too many links"},
    };
    for (const Case& c : cases) Check(c);
}

// A folder that takes no new file: a file there that may be written changes
// in place; a new one cannot be made. The superuser writes in any folder.
TEST_F(FileWriter, AFolderThatTakesNoNewFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes in any folder: run as an ordinary user";
    const fs::path work = root / "work";
    const fs::path design = work / "design.qor";
    const std::string folder = fs::absolute(work).lexically_normal().string();
    const Case cases[] = {
        {"a writable file", [&] { Put(design, kOlder, fs::perms(0640)); }, design, fs::perms(0640), {}, ""},
        {"a writable file filled by name",
         [&] { Put(design, kOlder, fs::perms(0600)); },
         design,
         fs::perms(0600),
         {},
         "",
         false,
         false,
         true},
        {"a new file", [] {}, design, {}, {}, "the folder " + folder + " may not be written"},
        {"a read-only file",
         [&] { Put(design, kOlder, fs::perms(0444)); },
         design,
         fs::perms(0444),
         {},
         "the file is read-only",
         true,
         true},
    };
    for (const Case& c : cases) Check(c, true);
}

// The same file under two names, through a link, or as a second hard link.
TEST_F(FileWriter, SameFileSeesThroughLinks) {
    const fs::path work = root / "work";
    Put(work / "design.qor", "design");
    Put(work / "other.qor", "design");
    fs::create_symlink("design.qor", work / "design.pdf");
    fs::create_hard_link(work / "design.qor", work / "design.txt");
    EXPECT_TRUE(qw::IsSameFile(work / "design.qor", work / "design.qor"));
    EXPECT_TRUE(qw::IsSameFile(work / "design.pdf", work / "design.qor"));
    EXPECT_TRUE(qw::IsSameFile(work / "real" / ".." / "design.txt", work / "design.qor"));
    EXPECT_FALSE(qw::IsSameFile(work / "other.qor", work / "design.qor"));
    EXPECT_FALSE(qw::IsSameFile(work / "absent.pdf", work / "design.qor"));
}

} // namespace
