#include "elements/chip_library.h"

#include "elements/chip_library_writer.h"
#include "elements/shortform_cache.h"
#include "elements_test_support.h"
#include "platform/files.h"

#include "platform/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// A test key pair made for these tests only (two 64-bit primes, e = 65537;
// d = e^-1 mod lcm(p - 1, q - 1), computed with an independent script).
const char* const kTestKey = "[ChipLibrary]\n"
                             "Modulus=ce69b1bef3c9b78c12cfb06d72dec059\n"
                             "Exponent=65537\n"
                             "Mask=5a5ac3c3\n"
                             "PrivateExponent=aba17bf4501a51d6b56cac560977c1\n";

ChipEncipherKey TestEncipherKey() {
    ChipEncipherKey key;
    std::string error;
    EXPECT_TRUE(ParseChipEncipherKey(kTestKey, key, error)) << error;
    return key;
}

ChipCipherKey TestKey() {
    return PublicHalf(TestEncipherKey());
}

// A stand-in for the chip record: a name and a byte count of filler, stored
// as a counted string and an int32 count followed by the filler bytes.
struct TestRecord {
    std::string name;
    std::vector<std::uint8_t> filler;
    void Serialize(qw::Archive& ar) {
        if (ar.IsStoring()) {
            ar.WriteString(name);
            ar.WriteInt32(static_cast<std::int32_t>(filler.size()));
            ar.WriteBytes(filler.data(), filler.size());
        } else {
            name = ar.ReadString();
            std::int32_t n = ar.ReadCount(1 << 20, 1, "filler");
            filler.resize(static_cast<std::size_t>(n));
            ar.ReadBytes(filler.data(), filler.size());
        }
    }
};

std::vector<std::uint8_t> Payload(TestRecord record) {
    qw::Archive ar;
    record.Serialize(ar);
    return ar.TakeBytes();
}

// Summaries of 120 bytes: a version word, the chip name and zero filler.
class TestCodec : public ChipRecordCodec {
public:
    void WriteSummary(qw::Archive* payload, qw::Archive& cache) const override {
        ++written;
        TestRecord record;
        if (payload) record.Serialize(*payload);
        cache.WriteUInt16(1);
        cache.WriteString(record.name);
        std::vector<std::uint8_t> pad(118 - record.name.size() - 1, 0);
        cache.WriteBytes(pad.data(), pad.size());
    }
    std::string ReadSummaryName(qw::Archive& cache, const std::string& library) const override {
        if (cache.ReadUInt16() != 1) cache.Malformed("summary version");
        std::string name = cache.ReadString();
        std::vector<std::uint8_t> pad(118 - name.size() - 1);
        cache.ReadBytes(pad.data(), pad.size());
        lastLibrary = library;
        return name;
    }
    mutable int written = 0;
    mutable std::string lastLibrary;
};

class ChipLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLibraryReporter(&reporter);
        qw::SetShortformCacheFolder(fs::path(userCache.Path()));
    }
    void TearDown() override {
        SetLibraryReporter(nullptr);
        qw::SetShortformCacheFolder({});
    }

    // Writes a library with the given directory and one record per chip.
    std::string WriteLibrary(const std::vector<std::string>& directory, const std::vector<TestRecord>& chips,
                             const std::string& base = "Lib") {
        ChipLibraryWriter writer(TestEncipherKey());
        std::string error;
        EXPECT_TRUE(writer.SetDirectory(directory, error)) << error;
        for (const TestRecord& chip : chips) EXPECT_TRUE(writer.AddChip(Payload(chip), error)) << error;
        std::vector<std::uint8_t> bytes = writer.Bytes();
        return folder.Write(base + ".lib", std::string(bytes.begin(), bytes.end()));
    }

    std::unique_ptr<EncChipLibManager> Open(const std::string& base = "Lib") {
        auto lib = std::make_unique<EncChipLibManager>(TestKey(), &codec);
        lib->chipFolder = folder.Path();
        lib->baseName = base;
        return lib;
    }

    qwtest::TempFolder folder;
    qwtest::TempFolder userCache;
    qwtest::RecordingReporter reporter;
    TestCodec codec;
};

std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : words)
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    return out;
}

} // namespace

// One block enciphered by the independent script: the plain words 1, 2, 3
// (each XORed with the mask, raised to d modulo n) give these four words.
TEST(DecFilter, DeciphersAKnownBlock) {
    DecFilter filter;
    ASSERT_TRUE(filter.LoadKey(TestKey()));
    std::vector<std::uint8_t> block = Words({0x8c2d03fb, 0xf1c89f00, 0x76ed1d9d, 0x76f3a626});
    std::uint8_t out[12];
    ASSERT_EQ(filter.Decipher(block.data(), 16, out, 12), 12);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 12), Words({1, 2, 3}));
}

TEST(DecFilter, Sizes) {
    DecFilter filter;
    std::vector<std::uint8_t> in(32, 0x11);
    std::uint8_t out[24];
    EXPECT_EQ(filter.Decipher(in.data(), 32, out, 24), 0); // no key loaded
    ASSERT_TRUE(filter.LoadKey(TestKey()));
    EXPECT_EQ(filter.Decipher(in.data(), 32, nullptr, 0), 24); // 32 bytes give 24
    EXPECT_EQ(filter.Decipher(in.data(), 30, nullptr, 0), 0);  // 30 bytes fail
    EXPECT_EQ(filter.Decipher(in.data(), 32, out, 23), 0);

    std::uint32_t short_modulus[4] = {7, 0, 0, 0};
    EXPECT_FALSE(filter.LoadKey(short_modulus, 3, 0));
}

TEST(DecFilter, RoundTripOfEncipheredPayloads) {
    ChipEncipherKey key = TestEncipherKey();
    DecFilter filter;
    ASSERT_TRUE(filter.LoadKey(TestKey()));
    std::mt19937 random(5);
    for (int n : {1, 11, 12, 13, 100, 1000}) {
        std::vector<std::uint8_t> plain(static_cast<std::size_t>(n));
        for (auto& b : plain) b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> enciphered;
        std::string error;
        ASSERT_TRUE(EncipherPayload(plain, key, enciphered, error)) << error;
        ASSERT_EQ(enciphered.size() % 16, 0u);
        std::vector<std::uint8_t> back(enciphered.size() / 16 * 12);
        ASSERT_EQ(filter.Decipher(enciphered.data(), static_cast<int>(enciphered.size()), back.data(),
                                  static_cast<int>(back.size())),
                  static_cast<int>(back.size()));
        back.resize(plain.size()); // the rest is zero padding
        EXPECT_EQ(back, plain) << n;
    }
    // A group whose third word equals the mask cannot be told from a shorter block.
    std::vector<std::uint8_t> bad = Words({1, 2, 0x5a5ac3c3});
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(EncipherPayload(bad, key, out, error));
}

TEST(ChipKey, SettingsText) {
    ChipCipherKey key;
    std::string error;
    ASSERT_TRUE(
        ParseChipCipherKey("; the chip library\n[Other]\nMask=1\n[ChipLibrary]\n"
                           "Modulus = ce69b1bef3c9b78c12cfb06d72dec059\r\nExponent=65537\nMask=5a5ac3c3\n",
                           key, error))
        << error;
    EXPECT_EQ(key.modulus[0], 0x72dec059u);
    EXPECT_EQ(key.modulus[3], 0xce69b1beu);
    EXPECT_EQ(key.mask, 0x5a5ac3c3u);
    EXPECT_FALSE(ParseChipCipherKey("[ChipLibrary]\nModulus=ffff\nExponent=3\nMask=1\n", key, error));
    EXPECT_FALSE(ParseChipCipherKey(
        "[ChipLibrary]\nModulus=ce69b1bef3c9b78c12cfb06d72dec059\nExponent=x\nMask=1\n", key, error));
    ChipEncipherKey full;
    EXPECT_FALSE(ParseChipEncipherKey(FormatChipKey(TestEncipherKey(), false), full, error));
    ASSERT_TRUE(ParseChipEncipherKey(FormatChipKey(TestEncipherKey(), true), full, error));
    EXPECT_EQ(full.privateExponent.ToHex(), "aba17bf4501a51d6b56cac560977c1");

    // The key is read as every settings text of the program is read: what the
    // settings writer wrote comes back, and a repeated name keeps its last value.
    qw::SettingsFile written;
    written.SetString("ChipLibrary", "Modulus", "ce69b1bef3c9b78c12cfb06d72dec059");
    written.SetString("ChipLibrary", "Exponent", "65537");
    written.SetString("ChipLibrary", "Mask", "5a5ac3c3");
    ASSERT_TRUE(ParseChipCipherKey(written.Text(), key, error)) << error;
    EXPECT_EQ(key.exponent, 65537u);
    ASSERT_TRUE(ParseChipCipherKey(
        "[ChipLibrary]\nModulus=ce69b1bef3c9b78c12cfb06d72dec059\nExponent=3\nMask=1\nExponent=17\n", key,
        error));
    EXPECT_EQ(key.exponent, 17u);
}

// A hexadecimal value longer than the big-number type holds (30 words, 240
// digits) is a malformed setting, reported as such, not an exception out of
// the reader: the fuzzer found it as a modulus of a few hundred digits.
TEST(ChipKey, OverlongHexValuesAreMalformed) {
    const std::string overlong(241, 'B');
    const std::string good = "ce69b1bef3c9b78c12cfb06d72dec059";
    ChipCipherKey key;
    ChipEncipherKey full;
    std::string error;
    EXPECT_FALSE(
        ParseChipCipherKey("[ChipLibrary]\nModulus=" + overlong + "\nExponent=3\nMask=1\n", key, error));
    EXPECT_EQ(error, "the chip library modulus is not a 128-bit number");
    EXPECT_FALSE(ParseChipEncipherKey("[ChipLibrary]\nModulus=" + good +
                                          "\nExponent=3\nMask=1\nPrivateExponent=" + overlong + "\n",
                                      full, error));
    EXPECT_EQ(error, "the enciphering key lacks a valid PrivateExponent");
    EXPECT_FALSE(ParseChipCipherKey(
        "[ChipLibrary]\nModulus=" + good + "\nExponent=3\nMask=" + overlong + "\n", key, error));
    EXPECT_EQ(error, "the chip library mask is not a 32-bit number");
}

TEST_F(ChipLibraryTest, DirectoryAndRecords) {
    WriteLibrary({"A", "B", "A"}, {{"first A", {}}, {"B", {}}, {"second A", {}}});
    auto lib = Open();
    ASSERT_EQ(lib->LoadDirectory(), 1);
    EXPECT_EQ(lib->chipNames, (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(lib->path, folder.Path() + "/Lib.lib");

    TestRecord record;
    ASSERT_EQ(lib->LoadChipRecord("A", record), 1);
    EXPECT_EQ(record.name, "second A"); // the later of two equal names
    ASSERT_EQ(lib->LoadChipRecord("B", record), 1);
    EXPECT_EQ(record.name, "B");
    EXPECT_EQ(lib->LoadChipRecord("b", record), 0); // names compare exactly
    EXPECT_TRUE(reporter.messages.empty());

    // A base name with a dot is a path used as it is.
    auto byPath = Open(folder.Path() + "/Lib.lib");
    byPath->chipFolder = "/nonexistent";
    EXPECT_EQ(byPath->LoadDirectory(), 1);
    auto empty = Open("");
    EXPECT_EQ(empty->LoadDirectory(), 0);
}

TEST_F(ChipLibraryTest, MissingAndDamagedFiles) {
    auto lib = Open("Absent");
    EXPECT_EQ(lib->LoadDirectory(), 0);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0],
              "Error 110: Can't find file " + folder.Path() + "/Absent.lib\nReinstall Quenwick");

    // A library whose first record is a chip record is corrupted.
    std::vector<std::uint8_t> bytes = Words({EncChipLibManager::kMagic, 1, 0, 0, 0, 0, 0, 0});
    folder.Write("First.lib", std::string(bytes.begin(), bytes.end()));
    auto first = Open("First");
    EXPECT_EQ(first->LoadDirectory(), 0);
    ASSERT_EQ(reporter.messages.size(), 2u);
    EXPECT_EQ(reporter.messages[1],
              "Error 111: File " + folder.Path() + "/First.lib is corrupted.\nReinstall Quenwick.");
    EXPECT_TRUE(first->chipNames.empty());

    // A damaged chip payload fails and leaves the record as it was.
    std::string path = WriteLibrary({"A"}, {{"whole record", std::vector<std::uint8_t>(40, 7)}});
    std::vector<std::uint8_t> file = qw::ReadFileBytes(path);
    file[file.size() - 20] ^= 0x40;
    folder.Write("Lib.lib", std::string(file.begin(), file.end()));
    auto damaged = Open();
    ASSERT_EQ(damaged->LoadDirectory(), 1);
    TestRecord kept{"untouched", {}};
    EXPECT_EQ(damaged->LoadChipRecord("A", kept), 0);
    EXPECT_EQ(kept.name, "untouched");
    EXPECT_EQ(reporter.messages.size(), 3u);
}

// Without its key a sound library cannot be read: the message says that the
// key is missing and where the program looks for it, not that the file is
// damaged.
TEST_F(ChipLibraryTest, AMissingKeyIsNamedWithWhereItIsLookedFor) {
    WriteLibrary({"A"}, {{"A", {}}});
    EncChipLibManager::InstallKeyProblem("/opt/q/etc/quenwick.conf",
                                         "the chip library settings lack Modulus, Exponent or Mask");
    EncChipLibManager lib(ChipCipherKey{}, &codec);
    lib.chipFolder = folder.Path();
    lib.baseName = "Lib";
    EXPECT_EQ(lib.LoadDirectory(), 0);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0],
              "The chip library " + folder.Path() +
                  "/Lib.lib cannot be read: its key is missing.\n"
                  "It is looked for in the section [ChipLibrary] of /opt/q/etc/quenwick.conf: "
                  "the chip library settings lack Modulus, Exponent or Mask.\n"
                  "Reinstall Quenwick.");
}

TEST_F(ChipLibraryTest, PayloadLimit) {
    // 12288 deciphered bytes encipher to exactly 16384: the largest record the reader takes.
    ChipEncipherKey key = TestEncipherKey();
    auto frame = [&key](std::uint32_t number, const std::vector<std::uint8_t>& plain) {
        std::vector<std::uint8_t> enciphered;
        std::string error;
        EXPECT_TRUE(EncipherPayload(plain, key, enciphered, error)) << error;
        std::vector<std::uint8_t> out =
            Words({EncChipLibManager::kMagic, number, static_cast<std::uint32_t>(enciphered.size())});
        if (number != 0) out.resize(out.size() + 20, 0);
        out.insert(out.end(), enciphered.begin(), enciphered.end());
        return out;
    };
    qw::Archive dir;
    dir.WriteStringList({"Big", "Bigger"});
    std::vector<std::uint8_t> file = frame(0, dir.Bytes());
    std::vector<std::uint8_t> big = Payload({"Big", std::vector<std::uint8_t>(12288 - 4 - 4, 1)});
    ASSERT_EQ(big.size(), 12288u);
    std::vector<std::uint8_t> record1 = frame(1, big);
    ASSERT_EQ(record1.size(), 12u + 20u + 16384u);
    std::vector<std::uint8_t> bigger = big;
    bigger.push_back(0);
    std::vector<std::uint8_t> record2 = frame(2, bigger);
    file.insert(file.end(), record1.begin(), record1.end());
    file.insert(file.end(), record2.begin(), record2.end());
    folder.Write("Lib.lib", std::string(file.begin(), file.end()));

    auto lib = Open();
    ASSERT_EQ(lib->LoadDirectory(), 1);
    TestRecord record;
    EXPECT_EQ(lib->LoadChipRecord("Big", record), 1);
    EXPECT_EQ(record.filler.size(), 12280u);
    EXPECT_EQ(lib->LoadChipRecord("Bigger", record), 0); // 16400 enciphered bytes
    EXPECT_EQ(reporter.messages.size(), 1u);

    ChipLibraryWriter writer(key);
    std::string error;
    EXPECT_FALSE(writer.AddChip(bigger, error));
}

TEST_F(ChipLibraryTest, ShortformCacheIsBuiltOnceAndKeptCurrent) {
    std::string library = WriteLibrary({"A", "B"}, {{"A", {}}, {"B", {}}});
    auto lib = Open();
    lib->loaded = lib->LoadDirectory();
    std::vector<std::string> names;
    lib->ListChips(names);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(codec.written, 2);
    EXPECT_EQ(codec.lastLibrary, "Lib");
    fs::path cache = fs::path(folder.Path()) / "Lib.sfm";
    ASSERT_TRUE(fs::exists(cache));

    // Same time stamp as the library: used as it is.
    fs::last_write_time(cache, fs::last_write_time(library));
    names.clear();
    lib->ListChips(names);
    EXPECT_EQ(codec.written, 2);
    EXPECT_EQ(names.size(), 2u);

    // A library written after its cache: rebuilt.
    fs::last_write_time(library, fs::last_write_time(cache) + std::chrono::seconds(5));
    names.clear();
    lib->ListChips(names);
    EXPECT_EQ(codec.written, 4);
    EXPECT_EQ(names.size(), 2u);

    // A damaged cache: rebuilt, never fatal.
    std::vector<std::uint8_t> bytes = qw::ReadFileBytes(cache);
    bytes.resize(bytes.size() - 30);
    qw::WriteFileAtomically(cache, bytes.data(), bytes.size());
    fs::last_write_time(cache, fs::last_write_time(library));
    names.clear();
    lib->ListChips(names);
    EXPECT_EQ(codec.written, 6);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(qw::ReadFileBytes(cache).size(), bytes.size() + 30);
}

TEST_F(ChipLibraryTest, CacheGoesToTheUserFolderWhenTheLibraryFolderRefusesIt) {
    std::string library = WriteLibrary({"A"}, {{"A", {}}});
    // A folder in the cache's place stands for a library folder that cannot take it.
    fs::create_directory(fs::path(folder.Path()) / "Lib.sfm");
    auto lib = Open();
    std::vector<std::string> names;
    lib->ListChips(names); // loads the directory itself
    EXPECT_EQ(names, std::vector<std::string>{"A"});
    fs::path user = qw::CacheInUserFolder(library);
    EXPECT_EQ(user.parent_path(), fs::path(userCache.Path()));
    ASSERT_TRUE(fs::is_regular_file(user));
    names.clear();
    lib->ListChips(names);
    EXPECT_EQ(codec.written, 1); // the second listing reads the user's cache
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(ChipLibraryTest, FailedDirectoryLeavesNoCache) {
    std::vector<std::uint8_t> bytes = Words({0x12345678, 0, 0});
    folder.Write("Lib.lib", std::string(bytes.begin(), bytes.end()));
    auto lib = Open();
    std::vector<std::string> names;
    lib->ListChips(names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "Lib.sfm"));
    EXPECT_FALSE(lib->RebuildShortformCache());

    // Once the library is sound, its chips are listed.
    WriteLibrary({"A"}, {{"A", {}}});
    lib->ListChips(names);
    EXPECT_EQ(names, std::vector<std::string>{"A"});
}

TEST_F(ChipLibraryTest, ChipThatFailsIsListedButNotCached) {
    std::string path = WriteLibrary({"A", "B"}, {{"A", {}}, {"B", {}}});
    std::vector<std::uint8_t> file = qw::ReadFileBytes(path);
    file[file.size() - 3] ^= 0x01; // damage B's record
    folder.Write("Lib.lib", std::string(file.begin(), file.end()));
    auto lib = Open();
    lib->loaded = lib->LoadDirectory();
    std::vector<std::string> names;
    lib->ListChips(names);
    // B stands in with a default summary; one message only; nothing kept.
    EXPECT_EQ(names, (std::vector<std::string>{"A", ""}));
    EXPECT_EQ(reporter.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "Lib.sfm"));
}
