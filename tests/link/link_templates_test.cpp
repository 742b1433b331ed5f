// The link objects' templates and the chips' PA and receiver tables as
// authored: every parameter finds its template entry, every chip's model
// parses, and the tables are shaped as the models read them.

#include "link/packet_format.h"
#include "link/power_consumption.h"
#include "link/radio_link.h"
#include "link/receiver.h"
#include "link/sync_word.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "link_model_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LinkTemplates, EveryParameterBindsItsEntry) {
    linktest::LinkDesign d;
    ELOWizData wiz(&d.doc.owner, d.context);
    ELOTransmitter tx(&d.doc.owner, d.context);
    ELOReceiver rx(&d.doc.owner, d.context);
    ELORadioLink link(&d.doc.owner, d.context);
    ELOPacketFormat packet(&d.doc.owner, d.context);
    ELOSync sync(&d.doc.owner, d.context);
    ELOPowerCons power(&d.doc.owner, d.context);
    for (ELObject* o : std::initializer_list<ELObject*>{&wiz, &tx, &rx, &link, &packet, &sync, &power}) {
        d.Bind(*o);
        ASSERT_NE(o->objectTemplate, nullptr) << o->GetName();
        for (YASymbol* c = o->FirstChild(); c; c = o->NextChild(c)) {
            auto* v = dynamic_cast<ELVariable*>(c);
            if (!v) continue;
            EXPECT_NE(v->templateEntry, nullptr) << o->GetName() << "." << v->GetName();
        }
    }
    // The rows the objects show and hide by name come from the templates.
    EXPECT_NE(dynamic_cast<ELVariable*>(tx.FindChild("External PA")), nullptr);
    EXPECT_NE(dynamic_cast<ELVariable*>(rx.FindChild("External LNA")), nullptr);
    // Limits that keep the budget defined: no range, exponent or height of 0.
    for (ELDouble* p : {&link.range, &link.exponent, &link.txHeight, &link.rxHeight})
        EXPECT_TRUE(p->templateEntry->flags & ELTemplate::kMinExclusive) << p->GetName();
    EXPECT_TRUE(wiz.desiredDepth.templateEntry->flags & ELTemplate::kMaxExclusive);
    EXPECT_EQ(wiz.desiredDepth.templateEntry->maximum, 100.0);
}

TEST(LinkTemplates, ANamedAgainTemplateIsContinued) {
    ELObjTemplateManager m;
    ReadTemplateSource("template ChipData\n entry double A\n end\nend\n", m);
    ReadTemplateSource("template Other\nend\ntemplate ChipData\n entry double B\n end\nend\n", m);
    EXPECT_EQ(m.Count(), 2);
    ELObjTemplate* t = m.Find("ChipData");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->CountEntries(), 2);
    EXPECT_EQ(t->head->name, "A");
    EXPECT_EQ(t->head->next->name, "B");
}

TEST(LinkChipData, EveryChipsTablesParseAndHaveTheirShape) {
    linktest::LinkDesign d;
    for (const ZelChipType::chipName& chip : ZelChipType::table) {
        SCOPED_TRACE(chip.name);
        ASSERT_TRUE(d.SetChip(chip.name));
        const LibraryObject& aux = *d.context.auxData;
        const bool variants =
            aux.FindChild("Ic_Single") &&
            !(static_cast<LibVariable*>(aux.FindChild("Ic_Single"))->fieldFlags & LibVariable::kUndefined);
        const std::vector<const char*> pouts = variants ? std::vector<const char*>{"Pout_Single", "Pout_Diff"}
                                                        : std::vector<const char*>{"Pout"};
        const std::vector<const char*> currents =
            variants ? std::vector<const char*>{"Ic_Single", "Ic_Diff"} : std::vector<const char*>{"Ic"};
        for (const char* pout : pouts) {
            Vector<double> p;
            ASSERT_GE(aux.GetDoubleVector(pout, p), 4) << pout;
            ASSERT_EQ(p.Size() % 2, 0);
            // Settings from 0 (the PA off) up, levels rising with the setting.
            EXPECT_EQ(p[0], 0.0);
            for (int i = 2; i < p.Size(); i += 2) {
                EXPECT_GT(p[i], p[i - 2]);
                EXPECT_GT(p[i + 1], p[i - 1]);
            }
            EXPECT_LE(p[p.Size() - 1], 14.0); // short-range parts: at most +14 dBm
        }
        for (const char* ic : currents) {
            Vector<double> c;
            ASSERT_GE(aux.GetDoubleVector(ic, c), 4) << ic;
            // The current grows with the output level and stays in 5 .. 35 mA.
            for (int i = 3; i < c.Size(); i += 2) EXPECT_GT(c[i], c[i - 2]);
            for (int i = 1; i < c.Size(); i += 2) EXPECT_TRUE(c[i] >= 5.0 && c[i] <= 35.0) << c[i];
        }
        Vector<double> v;
        // Only the ZR414 has measured pulling and rate tables.
        EXPECT_EQ(aux.GetDoubleVector("FreqPull", v) > 0, chip.code == 4140);
        EXPECT_EQ(aux.GetDoubleVector("FSKdegrad", v) > 0, chip.code == 4140);
        EXPECT_EQ(aux.GetDoubleVector("OOKdegrad", v) > 0, chip.code == 4140);
        // A ramp table exactly for the chips with a ramp law.
        const bool ramps = chip.code == 4120 || chip.code == 4121 || chip.code == 4122 || chip.code == 4130 ||
                           chip.code == 4140 || chip.code == 4210;
        EXPECT_EQ(aux.GetDoubleVector("PA_Ramp", v) > 0, ramps);
    }
}

} // namespace
