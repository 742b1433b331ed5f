// The link, packet and power worksheets of a transceiver and of a
// transmitter-only design, drawn from the link model objects into PNG files
// for review (build/review/link/), with checks that the diagrams carry the
// objects' labels and the text frames their results.

#include "../link_model_fixture.h"

#include "drawing/font_manager.h"
#include "drawing/schematic_frame.h"
#include "drawing/schematic_library.h"
#include "link/packet_format.h"
#include "link/power_consumption.h"
#include "link/radio_link.h"
#include "link/receiver.h"
#include "link/sync_word.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "support/review_sheet.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The text frames' tab stops where a frame needs none of its own.
const std::vector<std::int32_t> kLinkTabs = {0, 700, 1000};

// One design on a workbook with its three link worksheets.
struct ReviewDesign {
    // Globals come first, because objects bind to them and plots draw through them: the font
    // manager, the schematic library and the template manager. The destructor clears the same
    // globals.
    explicit ReviewDesign(bool transmitterOnly) {
        YAFontManager::SetInstance(&fonts);
        // The library comes from the staged resource folder; TransceiverWorksheets asserts it
        // holds circuits so that an unbuilt library fails with a clear message.
        circuits = std::make_unique<YASchematicLib>((qwtest::StageDir() / "res" / "schdat.lib").string());
        YASchematicLib::SetApplicationLibraries(circuits.get(), nullptr);
        ReadTemplateSource(linktest::LinkTemplatesText(), templates);
        SetTemplateManager(&templates);
        ZelChipType::InitChipTable();
        doc.setUpDue = 0;

        // A transmitter-only design uses ZR402 at 4800 bit/s; the transceiver uses ZR412 at 9600
        // bit/s.
        const char* chip = transmitterOnly ? "ZR402" : "ZR412";
        context.spec.chipName = chip;
        ZelChipType::LookupChipCode(chip, context.spec.chipCode);
        context.spec.modulation = transmitterOnly ? 1 : 3;
        context.spec.dataRate = transmitterOnly ? 4800 : 9600;
        context.spec.desiredDeviation = 4800;
        if (transmitterOnly)
            context.spec.designFlags |= DesignSpecification::TransmitterOnly;
        else
            context.spec.designFlags |= DesignSpecification::ExternalLna;
        // LNA figures are set in both cases, but only the transceiver carries the ExternalLna
        // flag; its link diagram's ExtLNA_NF label is checked against rx.extLnaNf.
        context.spec.extLnaGain = 16;
        context.spec.extLnaNoiseFigure = 1.2;
        // 2 x (9600 + 4800) = 28800 Hz, twice the transceiver's data rate plus its deviation.
        context.rules.receiverBandwidth = 2 * (9600 + 4800);
        context.auxData = linktest::ParseAuxData(chip, templates);

        // Gives the context the frequency (868.3 MHz) and crystal (10) holders that the linked
        // objects read.
        linktest::RegisterStandIns(context, frequency, crystal);
        // Each object binds its template before updating its parameter states. They are added not
        // owned, because they are members of this struct.
        for (ELObject* o : objects()) {
            o->BindTemplate(&templates);
            o->UpdateParameterStates();
            doc.AddChildNotOwned(o);
        }
        // The inputs the design context links, then the objects' own.
        YADataLink::Connect(&wiz, &context, 0xFFFFFFFFu, 1);
        // The wizard is linked to the context first, then tx and rx to both the context and the
        // wizard, so the radio objects see the wizard's values.
        for (ELObject* o : std::initializer_list<ELObject*>{&tx, &rx}) {
            YADataLink::Connect(o, &context, 0xFFFFFFFFu, 1);
            YADataLink::Connect(o, &wiz, 0xFFFFFFFFu, 1);
        }
        link.ConnectSources();
        packet.ConnectSources();
        power.ConnectSources();

        // A design worth looking at.
        tx.paLevel.SetValue(10.0, 0);
        tx.antennaGain.SetValue(-2.0, 0);
        rx.antennaGain.SetValue(-2.0, 0);
        // Range-for-margin with plane-earth propagation between 1.5 m and 10 m, so the Distance
        // label shows a computed range.
        link.calcMode.SelectId(ELORadioLink::kRangeForMargin);
        link.propModel.SelectId(kPlaneEarth);
        link.txHeight.SetValue(1.5, 0);
        link.rxHeight.SetValue(10.0, 0);
        // Sync detection with one error allowed gives the miss-probability plot and results
        // something to show.
        sync.syncDetection.SelectId(1);
        sync.errorsAllowed.SetValue(1, 0);

        // The "Link", "Packet" and "Pwr Cons" worksheets.
        linkPlot =
            linkSheet.Add(std::make_unique<PlotSchematic>(linkSheet.options, "RADIO_LINK.LinkSchematic"),
                          {50, -50, 2550, -650});
        // Rectangles run left, top, right, bottom, with y falling down the sheet.
        linkSheet.Text("RADIO_LINK.LinkCalc", {150, -750, 1400, -1500}, kLinkTabs);
        linkSheet.Text("RADIO_LINK.LinkComments", {1500, -750, 2500, -1100}, kLinkTabs);
        // The frames are linked once all of them are added; only then is the diagram handed to its
        // object.
        linkSheet.Link();
        link.SetSchematicPlot(linkPlot);

        packetPlot =
            packetSheet.Add(std::make_unique<PlotSchematic>(packetSheet.options, "PACKET_FORMAT.Schematic"),
                            {50, -50, 2550, -400});
        packetSheet.Text("PACKET_FORMAT.ErrorAnalysis", {100, -450, 1250, -900}, {0, 1000, 1100});
        packetSheet.Text("PACKET_FORMAT.AFCResults", {1350, -450, 2550, -900}, {0, 1000, 1100});
        packetSheet.Plot("SYNC.ProbabilityMiss", {80, -950, 1250, -1800});
        packetSheet.Plot("SYNC.AutoCorrelation", {1330, -950, 2500, -1500});
        packetSheet.Text("SYNC.ProbResults", {1350, -1550, 2550, -1850}, kLinkTabs);
        packetSheet.Link();
        packet.SetSchematicPlot(packetPlot);

        powerPlot =
            powerSheet.Add(std::make_unique<PlotSchematic>(powerSheet.options, "POWER_CONS.Schematic"),
                           {50, -50, 2550, -800});
        powerSheet.Text("POWER_CONS.Results", {150, -900, 1800, -1550}, {0, 500, 900, 1300});
        powerSheet.Text("POWER_CONS.Notes", {1850, -900, 2550, -1200}, kLinkTabs);
        powerSheet.Link();
        power.SetSchematicPlot(powerPlot);

        // The flags are raised only for this full recalculation and cleared afterwards.
        context.spec.changeFlags = DesignSpecification::RecalcAll;
        doc.manager->RecalcAll(1);
        context.spec.changeFlags = 0;
    }
    // Clears the global registrations that point into this struct before its members are
    // destroyed.
    ~ReviewDesign() {
        SetTemplateManager(nullptr);
        YASchematicLib::SetApplicationLibraries(nullptr, nullptr);
        YAFontManager::SetInstance(nullptr);
    }
    std::vector<ELObject*> objects() { return {&wiz, &link, &tx, &rx, &packet, &sync, &power}; }
    // The text a diagram's component shows as its value.
    std::string LabelOf(PlotSchematic* plot, const char* key) {
        // A diagram without the key yields a marker text rather than a null, so a failed
        // expectation prints something readable.
        ELStringView* v = plot->Cell().ShowComponent(key, 1);
        return v ? v->GetText() : std::string("(no component)");
    }

    YAFontManager fonts;
    std::unique_ptr<YASchematicLib> circuits;
    ELObjTemplateManager templates;
    CYAWorkbookDoc doc;
    qwtest::FakeDesignContext context{&doc};
    linktest::NumberHolder frequency{"FREQUENCY", "Frequency", 868.3e6, &doc};
    linktest::NumberHolder crystal{"CRYSTAL", "Stability", 10.0, &doc};
    ELOWizData wiz{&doc, context};
    ELORadioLink link{&doc, context};
    ELOTransmitter tx{&doc, context};
    ELOReceiver rx{&doc, context};
    ELOPacketFormat packet{&doc, context};
    ELOSync sync{&doc, context};
    ELOPowerCons power{&doc, context};
    qwtest::ReviewSheet linkSheet{doc}, packetSheet{doc}, powerSheet{doc};
    PlotSchematic* linkPlot = nullptr;
    PlotSchematic* packetPlot = nullptr;
    PlotSchematic* powerPlot = nullptr;
};

TEST(LinkReview, TransceiverWorksheets) {
    ReviewDesign d(false);
    ASSERT_GT(d.circuits->Count(), 0) << "schdat.lib was not built";
    // The diagram of the worked-out budget carries the objects' texts.
    EXPECT_EQ(d.linkPlot->cellName, "Link01");
    EXPECT_EQ(d.LabelOf(d.linkPlot, "Receiver Mode"), "High Sens (def)");
    EXPECT_EQ(d.LabelOf(d.linkPlot, "Receiver Sensitivity"), d.rx.sensitivity.text);
    EXPECT_EQ(d.LabelOf(d.linkPlot, "Distance"), d.link.range.text);
    EXPECT_EQ(d.LabelOf(d.linkPlot, "ExtLNA_NF"), d.rx.extLnaNf.text);
    EXPECT_EQ(d.LabelOf(d.linkPlot, "Ext PA"), "unused");
    EXPECT_EQ(d.LabelOf(d.packetPlot, "Sync Word"), "16 bits");
    EXPECT_EQ(d.powerPlot->cellName, "PC_TxRx");
    EXPECT_TRUE(d.link.linkCalc.HasData());
    EXPECT_TRUE(d.packet.errorAnalysis.valid);
    EXPECT_TRUE(d.sync.missProbability.HasData());
    EXPECT_TRUE(d.power.results.valid);
    const std::filesystem::path dir = qwtest::ReviewDir("link");
    EXPECT_TRUE(d.linkSheet.SavePng(dir / "transceiver_link.png"));
    EXPECT_TRUE(d.packetSheet.SavePng(dir / "transceiver_packet.png"));
    EXPECT_TRUE(d.powerSheet.SavePng(dir / "transceiver_power.png"));
}

TEST(LinkReview, TransmitterOnlyWorksheets) {
    ReviewDesign d(true);
    // A transmitter-only design disables the link and packet objects, and the power model falls
    // back to transmit only with the PC_Tx cell.
    EXPECT_TRUE(d.link.IsDisabled());
    EXPECT_TRUE(d.packet.IsDisabled());
    EXPECT_EQ(d.power.model.GetSelectedId(), ELOPowerCons::kTxOnly);
    EXPECT_EQ(d.powerPlot->cellName, "PC_Tx");
    EXPECT_EQ(d.LabelOf(d.powerPlot, "Tx"), d.power.transmitTime.text);
    const std::filesystem::path dir = qwtest::ReviewDir("link");
    // Only the link and power sheets are saved here; the packet sheet has nothing enabled to draw.
    EXPECT_TRUE(d.linkSheet.SavePng(dir / "transmitter_link.png"));
    EXPECT_TRUE(d.powerSheet.SavePng(dir / "transmitter_power.png"));
}

} // namespace
