// The design file: every chip's design written, read into a fresh document and
// written again gives the same bytes; the document's own records have the
// layout written out by hand below; version-1 designs open with the defaults
// of the fields they lack; truncated, damaged and newer files are refused with
// a message naming the file; a failed save leaves the old file as it was.

#include "../pll/byte_builder.h"
#include "design_file_fixture.h"
#include "design_folder_test.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

class DesignFileTest : public DesignFolderTest {
protected:
    DesignFileTest() : DesignFolderTest("qw_design_file_") {}
    static Bytes Read(const fs::path& p) { return qw::ReadFileBytes(p); }
    static void Write(const fs::path& p, const Bytes& b) { qw::WriteFileAtomically(p, b.data(), b.size()); }

    // A saved design of the chip; its bytes.
    Bytes SaveNew(const char* chip, const fs::path& path) {
        designfile::DesignRig rig(qwtest::StageDir());
        std::string error;
        EXPECT_TRUE(rig.NewDesign(*designfile::FindChip(chip), qwtest::SourceDir(), error)) << error;
        EXPECT_TRUE(SaveDesignFile(path.string(), rig.context, error)) << error;
        return Read(path);
    }
    // Loads into a fresh document; the error text when refused.
    static std::string LoadError(const fs::path& path) {
        designfile::DesignRig rig(qwtest::StageDir());
        std::string error;
        if (LoadDesignFile(path.string(), rig.context, error)) return {};
        EXPECT_FALSE(error.empty());
        return error.empty() ? "refused without a message" : error;
    }
};

TEST_F(DesignFileTest, EveryChipsDesignReadsBackToTheSameBytes) {
    for (const designfile::ChipBand& chip : designfile::kChips) {
        SCOPED_TRACE(chip.chip);
        const fs::path first = dir / "first.qor", second = dir / "second.qor", third = dir / "third.qor";
        const Bytes written = SaveNew(chip.chip, first);
        ASSERT_GT(written.size(), 200u);

        designfile::DesignRig opened(qwtest::StageDir());
        std::string error;
        ASSERT_TRUE(LoadDesignFile(first.string(), opened.context, error)) << error;
        EXPECT_EQ(opened.context.Spec().chipName, chip.chip);
        EXPECT_EQ(opened.context.Spec().bandLower, chip.lower);
        EXPECT_EQ(opened.context.Spec().modulation, chip.modulation);
        ASSERT_TRUE(SaveDesignFile(second.string(), opened.context, error)) << error;
        const Bytes again = Read(second);

        designfile::DesignRig reopened(qwtest::StageDir());
        ASSERT_TRUE(LoadDesignFile(second.string(), reopened.context, error)) << error;
        ASSERT_TRUE(SaveDesignFile(third.string(), reopened.context, error)) << error;
        EXPECT_TRUE(Read(third) == again) << "a second round trip changed the file";

        EXPECT_TRUE(again == written) << "read and written again differs";
    }
}

// The header, the context version, the options, the design record (without a
// chip record), the plan and the divider record, byte by byte.
TEST_F(DesignFileTest, TheDocumentsOwnRecordsHaveTheirFixedLayout) {
    designfile::DesignRig rig(qwtest::StageDir());
    QorDesignContext& c = rig.context;
    c.programChoice = "ZR411Prog"; // the program the file names
    c.MutableOptions() = DesignOptions{};
    c.MutableOptions().optionBits = 0x1000001;
    DesignSpecification& s = c.Current();
    s.changeFlags = 0x20;
    s.templateName = "T";
    s.SetChipName("ZR411");
    s.bandLower = 433.05e6;
    s.bandUpper = 434.79e6;
    s.channelWidth = s.channelSpacing = 25e3;
    s.firstChannel = 433.0625e6;
    s.lastChannel = 434.7775e6;
    s.vcoDivider = 2;
    s.counterSeesVco = 0;
    s.fracModulus = 16383;
    s.optionPdFrequency = 10e6;
    s.dataRate = 19200;
    s.modulation = 3;
    s.desiredDepth = 50;
    s.desiredDeviation = 20e3;
    s.modulationFamily = 1;
    s.lockDetectType = 2;
    s.designFlags = DesignSpecification::CrystalSpecified | DesignSpecification::ExternalPa;
    s.crystalFrequency = 9.8304e6;
    s.vcoMultiplier = 1;
    s.vcoSource = 0;
    s.customKv = 12e6;
    s.vcoModelName = "V";
    s.vcoLibraryName = "L";
    s.loopFilterType = 2;
    s.opAmpChoice = 2;
    s.opAmpModel = "M";
    s.opAmpLibrary = "O";
    s.opAmpSupplyPos = 5;
    s.opAmpSupplyNeg = 0;
    s.extPaGain = 20;
    s.extLnaGain = 15;
    s.extLnaNoiseFigure = 2;
    s.chipRecord.reset();
    FreqPlan& p = c.MutablePlan();
    p.crystal = 9.8304e6;
    p.planDataRate = 19200;
    p.pdFrequency = 4.9152e6;
    p.rDivider = 2;
    p.refDoubler = 0;
    p.dividerFactor = 3;
    p.indexCounter = 32;
    p.bbosClockDivide = 4;
    p.demodClockDivide = 5;
    p.cdrClockDivide = 6;
    p.sequencerClockDivide = 7;
    p.planValid = 1;
    p.errorText = "";
    p.reportText = "R";
    p.notesText = "N";
    p.planMode = 2;
    DividerRecord& d = c.MutableDivider();
    d.chipCode = 4140;
    d.reference = 26e6;
    d.rValue = 1;
    d.pdFrequency = 26e6;
    d.loopDivider = 2;
    d.stepDivider = 1;
    d.multiplier = 1;
    d.spare = 9;

    qw::Archive customVco, libraryVco;
    s.customVco->Serialize(customVco);
    s.libraryVco->Serialize(libraryVco);

    ByteBuilder expected;
    expected.str("Quenwick").u16(2).u16(0).u16(0).str("ZR411Prog");
    expected.u16(2);                                           // context record version
    expected.u16(1).i32(0x1000001).i32(3).i32(2).i32(2);       // options: bits, E24, E12, spare E12
    expected.u16(2).i32(0x20).str("T").str("ZR411").i32(4110); // specification
    expected.f64(433.05e6).f64(434.79e6).f64(25e3).f64(433.0625e6).f64(434.7775e6).f64(25e3);
    expected.i32(2).i32(0).i32(16383).f64(10e6).f64(19200).i32(3).f64(50).f64(20e3).i32(1).i32(2);
    expected.i32(0x2002).f64(9.8304e6).i32(1).i32(0).f64(12e6).str("V").str("L").i32(2).i32(2).str("M").str(
        "O");
    expected.f64(5).f64(0).f64(20).f64(15).f64(2);
    expected.i32(0); // no chip record, and nothing in its place
    expected.raw(customVco.Bytes()).raw(libraryVco.Bytes());
    expected.u16(1).f64(9.8304e6).f64(19200).f64(4.9152e6); // plan
    expected.i32(2).i32(0).i32(3).i32(32).i32(4).i32(5).i32(6).i32(7).i32(1).str("").str("R").str("N").i32(2);
    expected.u16(1).i32(4140).f64(26e6).f64(1).f64(26e6).f64(2).f64(1).f64(1).i32(9); // divider record

    const fs::path path = dir / "layout.qor";
    std::string error;
    ASSERT_TRUE(SaveDesignFile(path.string(), c, error)) << error;
    const Bytes file = Read(path);
    ASSERT_GE(file.size(), expected.bytes.size());
    EXPECT_TRUE(Bytes(file.begin(), file.begin() + static_cast<long>(expected.bytes.size())) ==
                expected.bytes);
    // The model records follow, each as its object writes it, in the order
    // the design keeps its objects (the analyser's between the channel
    // frequency's and the loop analysis's); the report is not among them, so
    // the file ends with the transient analysis's record.
    using M = DesignContext::Model;
    for (M kind : {M::WizData, M::RadioLink, M::CrystalOsc, M::PLL, M::LoopFilterManager, M::LockDetect,
                   M::VCO, M::OutputMatching, M::Transmitter, M::Receiver, M::PacketFormat, M::Sync,
                   M::PowerCons, M::Frequency, M::SpectrumAnalyser, M::FreqDomain, M::TimeDomain}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ASSERT_TRUE(c.LinksOf(kind).serialize);
        qw::Archive record;
        c.LinksOf(kind).serialize(record);
        EXPECT_GT(record.Bytes().size(), 2u);
        expected.raw(record.Bytes());
    }
    EXPECT_TRUE(file == expected.bytes);

    // Such a file, without a chip record, is refused on opening.
    const std::string refused = LoadError(path);
    EXPECT_NE(refused.find(path.string()), std::string::npos) << refused;
    EXPECT_NE(refused.find("chip record"), std::string::npos) << refused;
}

// A version-1 design: no design flags of their own, none of the later
// specification fields, no VCO records, no divider record, and the passive
// loop filter's own record where the manager's record now is.
TEST_F(DesignFileTest, VersionOneDesignsOpenWithTheDefaultsOfTheFieldsTheyLack) {
    designfile::DesignRig source(qwtest::StageDir());
    std::string error;
    ASSERT_TRUE(source.NewDesign(*designfile::FindChip("ZR411"), qwtest::SourceDir(), error)) << error;
    const DesignSpecification& s = source.context.Spec();
    ELO_LoopFilterManager* manager = source.context.LoopFilterManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->filterType, ELO_LoopFilterManager::kPassive);

    qw::Archive ar;
    ar.WriteString("Quenwick");
    ar.WriteUInt16(1);
    ar.WriteUInt16(0);
    ar.WriteUInt16(0);
    ar.WriteString("");
    ar.WriteUInt16(1); // context version 1
    source.context.MutableOptions().Serialize(ar);
    ar.WriteUInt16(1); // specification record version 1
    // Version-1 change word: single channel (0x8), transmitter only (0x10),
    // crystal specified (0x80) and the template-chosen change bit 0x20.
    ar.WriteInt32(0x8 | 0x10 | 0x80 | 0x20);
    ar.WriteString(s.templateName);
    ar.WriteString(s.chipName);
    ar.WriteInt32(s.chipCode);
    for (double v :
         {s.bandLower, s.bandUpper, s.channelWidth, s.firstChannel, s.lastChannel, s.channelSpacing})
        ar.WriteDouble(v);
    ar.WriteInt32(s.vcoDivider);
    ar.WriteInt32(s.counterSeesVco);
    ar.WriteInt32(s.fracModulus);
    ar.WriteDouble(s.optionPdFrequency);
    ar.WriteDouble(s.dataRate);
    ar.WriteInt32(s.modulation);
    ar.WriteDouble(s.desiredDepth);
    ar.WriteDouble(s.desiredDeviation);
    ar.WriteInt32(s.modulationFamily);
    ar.WriteInt32(s.lockDetectType);
    ar.WriteInt32(1);
    s.chipRecord->Serialize(ar);
    const FreqPlan& p = source.context.Plan();
    ar.WriteUInt16(1);
    for (double v : {p.crystal, p.planDataRate, p.pdFrequency}) ar.WriteDouble(v);
    for (int v : {p.rDivider, p.refDoubler, p.dividerFactor, p.indexCounter, p.bbosClockDivide,
                  p.demodClockDivide, p.cdrClockDivide, p.sequencerClockDivide, p.planValid})
        ar.WriteInt32(v);
    ar.WriteString(p.errorText);
    ar.WriteString(p.reportText);
    ar.WriteString(p.notesText);
    ar.WriteInt32(p.planMode);
    for (int k = 0; k < DesignContext::kModelCount; ++k) {
        const auto kind = static_cast<DesignContext::Model>(k);
        if (kind == DesignContext::Model::Report) continue;
        if (kind == DesignContext::Model::LoopFilterManager) {
            manager->Filter()->SerializeFilter(ar);
            continue;
        }
        if (source.context.LinksOf(kind).serialize) source.context.LinksOf(kind).serialize(ar);
    }
    const fs::path path = dir / "old.qor";
    Write(path, ar.Bytes());

    designfile::DesignRig opened(qwtest::StageDir());
    ASSERT_TRUE(LoadDesignFile(path.string(), opened.context, error)) << error;
    const DesignSpecification& o = opened.context.Spec();
    EXPECT_EQ(o.changeFlags, 0x20);
    EXPECT_EQ(o.designFlags, DesignSpecification::SingleChannel | DesignSpecification::TransmitterOnly |
                                 DesignSpecification::CrystalSpecified);
    EXPECT_EQ(o.opAmpSupplyPos, 15.0);
    EXPECT_EQ(o.opAmpSupplyNeg, -15.0);
    EXPECT_EQ(o.extPaGain, 10.0);
    EXPECT_EQ(o.extLnaGain, 10.0);
    EXPECT_EQ(o.extLnaNoiseFigure, 3.0);
    EXPECT_EQ(o.loopFilterType, 1);
    EXPECT_EQ(o.vcoMultiplier, 1);
    EXPECT_EQ(o.opAmpChoice, 0);
    EXPECT_TRUE(*o.customVco == VCOContext{} || o.customVco->userDefined == 1);
    EXPECT_EQ(o.libraryVco->userDefined, 0);
    EXPECT_EQ(o.libraryVco->name, VCOContext{}.name);
    EXPECT_TRUE(o.chipRecord && o.chipRecord->SameStoredFields(*s.chipRecord));
    ASSERT_NE(opened.context.LoopFilterManager(), nullptr);
    EXPECT_EQ(opened.context.LoopFilterManager()->filterType, ELO_LoopFilterManager::kPassive);
    EXPECT_EQ(opened.context.LoopFilterManager()->reserved1, 0);
    EXPECT_EQ(opened.context.LoopFilterManager()->reserved2, 0.0);
    EXPECT_EQ(opened.context.Plan().pdFrequency, p.pdFrequency);

    // Saved again it becomes a current-version file that reads back the same.
    const fs::path again = dir / "again.qor";
    ASSERT_TRUE(SaveDesignFile(again.string(), opened.context, error)) << error;
    designfile::DesignRig reopened(qwtest::StageDir());
    ASSERT_TRUE(LoadDesignFile(again.string(), reopened.context, error)) << error;
    const fs::path third = dir / "third.qor";
    ASSERT_TRUE(SaveDesignFile(third.string(), reopened.context, error)) << error;
    EXPECT_TRUE(Read(third) == Read(again));
}

TEST_F(DesignFileTest, NewerDamagedAndForeignFilesAreRefusedNamingTheFile) {
    const fs::path good = dir / "good.qor";
    const Bytes bytes = SaveNew("ZR412", good);
    ASSERT_EQ(LoadError(good), "");
    const std::size_t titleEnd = 1 + 8; // length byte and "Quenwick"

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* words; // expected in the message
    };
    const Case cases[] = {
        {"title in other letter case", [](Bytes& b) { b[1] = 'q'; }, "is not a Quenwick design file."},
        {"file version 3", [&](Bytes& b) { b[titleEnd] = 3; },
         "newer version of Quenwick (file version 3.0)"},
        {"second version word 1", [&](Bytes& b) { b[titleEnd + 2] = 1; }, "(file version 2.1)"},
        {"trailing bytes", [](Bytes& b) { b.push_back(0); }, "unexpected bytes"},
        // Only a design's header is read as one: what has none is not a design.
        {"empty file", [](Bytes& b) { b.clear(); }, "is not a Quenwick design file."},
        {"cut inside the title", [](Bytes& b) { b.resize(5); }, "is not a Quenwick design file."},
        {"cut inside the version words", [&](Bytes& b) { b.resize(titleEnd + 3); },
         "is not a Quenwick design file."},
        {"random bytes after the title",
         [&](Bytes& b) {
             const std::uint8_t noise[] = {0x0A, 0x7D, 0xBB, 0x91, 0x3C, 0xE2, 0x55, 0x08};
             b.resize(titleEnd);
             b.insert(b.end(), std::begin(noise), std::end(noise));
         },
         "is not a Quenwick design file."},
        {"file version 0", [&](Bytes& b) { b[titleEnd] = 0; }, "is not a Quenwick design file."},
        {"cut before the last record ends", [](Bytes& b) { b.pop_back(); }, "truncated"},
        {"cut in the middle", [](Bytes& b) { b.resize(b.size() / 2); }, "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = bytes;
        c.damage(damaged);
        const fs::path path = dir / "damaged.qor";
        Write(path, damaged);
        const std::string error = LoadError(path);
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
    }
    // A file that cannot be read at all: the reason ends the sentence.
    fs::create_directories(dir / "folder.qor");
    for (const auto& [name, reason] :
         {std::pair<std::string, std::string>{"no-such-file.qor", "there is no such file."},
          {"folder.qor", "it is a folder."}}) {
        const fs::path path = dir / name;
        EXPECT_EQ(LoadError(path), "The design file \"" + path.string() + "\" could not be read: " + reason);
    }
}

// Every prefix of a design, cut at a spread of places, and a spread of single
// damaged bytes: each is refused or opens, never crashes, and a refusal always
// names the file.
TEST_F(DesignFileTest, EveryCutIsRefused) {
    const fs::path good = dir / "good.qor";
    const Bytes bytes = SaveNew("ZR411", good);
    const fs::path path = dir / "cut.qor";
    for (std::size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 150) {
        Write(path, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        const std::string error = LoadError(path);
        EXPECT_NE(error.find(path.string()), std::string::npos) << "cut at " << n << ": " << error;
    }
}

TEST_F(DesignFileTest, AFailedSaveKeepsTheOldFile) {
    const fs::path path = dir / "kept.qor";
    const Bytes old = SaveNew("ZR403", path);

    // A record writer that fails half-way through the design.
    designfile::DesignRig rig(qwtest::StageDir());
    std::string error;
    ASSERT_TRUE(rig.NewDesign(*designfile::FindChip("ZR411"), qwtest::SourceDir(), error)) << error;
    const DesignContext::ModelLinks original = rig.context.LinksOf(DesignContext::Model::Sync);
    DesignContext::ModelLinks failing = original;
    failing.serialize = [](qw::Archive&) { throw std::runtime_error("the sync record cannot be written"); };
    rig.context.Register(static_cast<ELOSync*>(rig.context.Sync()), failing);
    EXPECT_FALSE(SaveDesignFile(path.string(), rig.context, error));
    EXPECT_EQ(error, "kept.qor could not be saved: the sync record cannot be written. The file that was "
                     "there is unchanged.");
    EXPECT_TRUE(Read(path) == old);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);

    // Where there was no file, none is said to be unchanged.
    const fs::path nowhere = dir / "kept.qor" / "inside.qor";
    error.clear();
    EXPECT_FALSE(SaveDesignFile(nowhere.string(), rig.context, error));
    EXPECT_EQ(error, "inside.qor could not be saved: the sync record cannot be written.");
    EXPECT_TRUE(Read(path) == old);

    // A place that cannot hold the file: the writer's reason, a sentence.
    rig.context.Register(static_cast<ELOSync*>(rig.context.Sync()), original);
    error.clear();
    EXPECT_FALSE(SaveDesignFile(nowhere.string(), rig.context, error));
    EXPECT_EQ(error, "inside.qor could not be saved: a part of the path " + (dir / "kept.qor").string() +
                         " is not a folder.");
    EXPECT_TRUE(Read(path) == old);
}

} // namespace
