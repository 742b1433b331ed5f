// The receiver data of the transceiver chips and the sensitivity estimate.

#include "link/rx_modes.h"

#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each case pins one chip's whole receiver record, so any edit to a table value in GetRxChipData
// fails here, with the chip id shown by the trace.
TEST(RxModes, TablesPerChip) {
    struct Case {
        int chip;
        std::size_t modes;
        std::vector<double> ifBandwidths;
        double ifFrequency, kFsk, bFsk, kOok, nf;
        bool lnaGainRow;
    };
    // Bandwidth lists are compared as whole vectors, so both their order and their count matter;
    // chip 4140 is the only case with a single mode and four bandwidths.
    const Case cases[] = {
        {4110, 6, {100000, 150000, 200000}, 200000, 10.0, 1450, 13.9, 5.0, true},
        {4111, 6, {100000, 150000, 200000}, 200000, 10.0, 1450, 13.9, 5.0, true},
        {4120, 6, {12500, 18750, 25000}, 100000, 9.7, 80, 0.0, 5.0, true},
        {4121, 6, {9000, 13500, 18500}, 100000, 9.7, 80, 0.0, 5.0, true},
        {4122, 6, {12500, 18750, 25000}, 100000, 9.7, 80, 0.0, 5.0, true},
        {4130, 6, {600000, 900000, 1200000}, 0, 10.0, 1000, 0.0, 5.0, false},
        {4140, 1, {100000, 150000, 200000, 300000}, 0, 0.0, 1000, 0.0, 5.0, false},
        {4150, 6, {600000, 900000, 1200000}, 0, 10.0, 1000, 0.0, 5.0, false},
        {4210, 6, {600000, 900000, 1200000}, 0, 10.0, 1000, 0.0, 10.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        RxChipData d;
        ASSERT_TRUE(GetRxChipData(c.chip, d));
        EXPECT_EQ(d.modes.size(), c.modes);
        // Exact equality works on these doubles because each expected value is written as the same
        // literal the table is expected to hold.
        EXPECT_EQ(d.ifBandwidths, c.ifBandwidths);
        EXPECT_EQ(d.ifFrequency, c.ifFrequency);
        EXPECT_EQ(d.kFsk, c.kFsk);
        EXPECT_EQ(d.bFsk, c.bFsk);
        EXPECT_EQ(d.kOok, c.kOok);
        EXPECT_EQ(d.nfRx, c.nf);
        EXPECT_EQ(d.lnaGainRow, c.lnaGainRow);
        // auxDegradation is expected to be set only for chip 4140, so every other chip must leave
        // it false.
        EXPECT_EQ(d.auxDegradation, c.chip == 4140);
    }
    RxChipData d;
    // All of these ids, 0 included, must be refused; only the return value is checked, not what
    // the reused record holds afterwards.
    for (int tx : {4010, 4020, 4030, 4040, 0}) EXPECT_FALSE(GetRxChipData(tx, d));
    // "Low Current" on the ZR411 is 19.5 dB less sensitive than the first mode.
    ASSERT_TRUE(GetRxChipData(4110, d));
    EXPECT_EQ(d.modes[2].name, "Low Current");
    // Sensitivities are in dB, so the gap between modes is a plain subtraction.
    EXPECT_DOUBLE_EQ(d.modes[2].sensitivity - d.modes[0].sensitivity, 19.5);
    ASSERT_TRUE(GetRxChipData(4140, d));
    EXPECT_EQ(d.modes[0].name, "Default");
    EXPECT_EQ(d.modes[0].current, 0.0128);
}

// Each case gives the demodulator ids offered for a chip and modulation index, in table order,
// plus the default; an empty list comes with a default of -1, and so does the unknown chip 4010.
TEST(RxModes, DemodulatorsByChipAndModulation) {
    struct Case {
        int chip, modulation;
        std::vector<int> ids;
        int defaultId;
    };
    const Case cases[] = {
        {4110, 0, {2}, 2},    {4111, 2, {2}, 2},    {4110, 5, {0, 1}, 1}, {4110, 6, {}, -1},
        {4121, 3, {0, 1}, 1}, {4120, 7, {2}, 2},    {4122, 11, {3}, 3},   {4120, 0, {}, -1},
        {4130, 0, {}, -1},    {4130, 2, {}, -1},    {4130, 1, {2}, 2},    {4140, 4, {0}, 0},
        {4130, 5, {}, -1},    {4150, 3, {0, 1}, 1}, {4150, 1, {}, -1},    {4210, 12, {0, 1}, 1},
        {4210, 5, {}, -1},    {4010, 3, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chip << " / " << c.modulation);
        const DemodulatorTable t = GetDemodulators(c.chip, c.modulation);
        std::vector<int> ids;
        // Ids are collected in entry order, so the comparison also checks their order.
        for (const CStringWithID& e : t.entries) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(t.defaultId, c.defaultId);
    }
    // Indexing entries[1] directly relies on the case above that gives chip 4210 with modulation
    // 12 the two ids 0 and 1.
    EXPECT_EQ(GetDemodulators(4210, 12).entries[1].text, "Correlator");
}

TEST(RxSensitivity, NoiseLimitedEstimate) {
    RxChipData zr411;
    ASSERT_TRUE(GetRxChipData(4110, zr411));
    // fsk is an out-parameter that every call overwrites, so each check on it tests only the most
    // recent call.
    bool fsk = false;
    // FSK at 9600 bit/s: 10 log10(9600 + 1450) - 174 + 10.9 + 10 = -112.666 dBm.
    EXPECT_NEAR(NoiseLimitedSensitivity(3, 9600, 50, zr411, fsk), -112.6663772197887, 1e-9);
    EXPECT_TRUE(fsk);
    // OOK: 10 log10(9600) - 174 + 10.9 + 13.9 = -109.377 dBm.
    const double ook = NoiseLimitedSensitivity(1, 9600, 50, zr411, fsk);
    EXPECT_NEAR(ook, -109.3772876696043, 1e-9);
    EXPECT_FALSE(fsk);
    // GOOK needs 3 dB more; ASK at 50 % depth has half the amplitude step of
    // OOK, 20 log10(2) = 6.02 dB less sensitive; at 100 % it equals OOK.
    EXPECT_NEAR(NoiseLimitedSensitivity(2, 9600, 50, zr411, fsk) - ook, 3.0, 1e-12);
    EXPECT_NEAR(NoiseLimitedSensitivity(0, 9600, 50, zr411, fsk) - ook, 20.0 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(NoiseLimitedSensitivity(0, 9600, 100, zr411, fsk), ook, 1e-12);
    // A shallower depth gives a higher dBm figure, which means a less sensitive receiver.
    EXPECT_GT(NoiseLimitedSensitivity(0, 9600, 20, zr411, fsk),
              NoiseLimitedSensitivity(0, 9600, 80, zr411, fsk));
    // A depth outside 1 .. 100 % is held at the bound: never infinite or NaN.
    EXPECT_NEAR(NoiseLimitedSensitivity(0, 9600, 0, zr411, fsk) - ook, 40.0, 1e-12);
    EXPECT_NEAR(NoiseLimitedSensitivity(0, 9600, 150, zr411, fsk), ook, 1e-12);
    EXPECT_TRUE(std::isfinite(NoiseLimitedSensitivity(0, 9600, -3, zr411, fsk)));
    // An unknown modulation index (13) and a bit rate of 0 both return 0.0 rather than a dBm
    // figure.
    EXPECT_EQ(NoiseLimitedSensitivity(13, 9600, 50, zr411, fsk), 0.0);
    EXPECT_EQ(NoiseLimitedSensitivity(3, 0, 50, zr411, fsk), 0.0);
}

TEST(RxSensitivity, IndexDegradationAndLnaBenefit) {
    // At index 0.7 the degradation is zero; the first argument selects the modulation.
    EXPECT_NEAR(FskIndexDegradation(3, 0.7), 0.0, 1e-12);
    // a = 0.3 / 0.7: 10 log10((1 / (4 a^4) + 4 a / (a + 1)) / 2.25) = 5.8285 dB.
    EXPECT_NEAR(FskIndexDegradation(12, 0.3), 5.828455416187943, 1e-9);
    // Modulation 1 gets no index degradation, whatever the index.
    EXPECT_EQ(FskIndexDegradation(1, 0.3), 0.0);
    // Friis with F_lna = 10^0.2, G = 100, F_rx = 10^0.5: 2.9411 dB better.
    EXPECT_NEAR(ExternalLnaBenefit(2.0, 20.0, 5.0), 2.9411495312436173, 1e-9);
    // An LNA as noisy as the receiver with huge gain gains nothing; with no gain it costs.
    EXPECT_NEAR(ExternalLnaBenefit(5.0, 200.0, 5.0), 0.0, 1e-9);
    EXPECT_LT(ExternalLnaBenefit(2.0, 0.0, 5.0), 0.0);
}

TEST(RxModes, RecordRoundTrip) {
    RxChipData d;
    ASSERT_TRUE(GetRxChipData(4120, d));
    qw::Archive out;
    // The same Serialize call writes or reads depending on the archive, so all six modes go one
    // after another into a single archive.
    for (RxMode& m : d.modes) m.Serialize(out);
    qw::Archive in(out.TakeBytes());
    for (const RxMode& m : d.modes) {
        RxMode r;
        r.Serialize(in);
        EXPECT_EQ(r.name, m.name);
        EXPECT_EQ(r.lnaMode, m.lnaMode);
        EXPECT_EQ(r.lnaGain, m.lnaGain);
        EXPECT_EQ(r.mixerLinearity, m.mixerLinearity);
        EXPECT_EQ(r.sensitivity, m.sensitivity);
        EXPECT_EQ(r.inputIp3, m.inputIp3);
        EXPECT_EQ(r.current, m.current);
    }
    // AtEnd confirms the reads used exactly the bytes that were written, with none left over.
    EXPECT_TRUE(in.AtEnd());
    // A short record throws and leaves the mode as it was.
    qw::Archive shortOut;
    d.modes[1].Serialize(shortOut);
    std::vector<std::uint8_t> bytes = shortOut.TakeBytes();
    // Cutting the last three bytes makes the read of the final field run short.
    bytes.resize(bytes.size() - 3);
    qw::Archive shortIn(std::move(bytes));
    // kept starts as mode 0, so a name still equal to mode 0's after the throw shows the failed
    // read changed nothing.
    RxMode kept = d.modes[0];
    EXPECT_THROW(kept.Serialize(shortIn), qw::ArchiveError);
    EXPECT_EQ(kept.name, "High Sens (def)");
}

} // namespace
