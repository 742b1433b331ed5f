/*
 * Builds the context and implements its registry of PLL-layer objects. A generated
 * Register/Unregister pair per object kind keeps three things for the registered object: its
 * pointer in the member for that kind, its links in the link-table slot for its Model kind, and
 * its hooks in the matching hook struct. Unregister clears all three only when the caller is the
 * registered object. A newer object that replaced an older one therefore stays registered when the
 * older one is destroyed.
 */
#include "pll/design_context.h"

// The workbook-object base takes the given document's own document pointer, or null without one;
// the loop-gain node is a separate data source created here and owned by the context.
DesignContext::DesignContext(YAWorkbookDocObject* document)
    : YADataSource(document), YAWorkbookDocObject(document ? document->document : nullptr),
      loopGainNode(std::make_unique<YADataSource>(document)) {}

DesignContext::~DesignContext() = default;

namespace {

// Stores a registration: the object's pointer, its links and its hooks.
template <class T, class Hooks>
void Store(T*& slot, T* object, DesignContext::ModelLinks& entry, DesignContext::ModelLinks links,
           Hooks& hookSlot, Hooks hooks) {
    // Plain assignment, so registering a second object of the same kind overwrites the first
    // without notice.
    slot = object;
    entry = std::move(links);
    hookSlot = std::move(hooks);
}

// Clears a registration when `object` is the registered one.
template <class T, class Hooks>
void Clear(T*& slot, T* object, DesignContext::ModelLinks& entry, Hooks& hookSlot) {
    // A stale or null caller returns here, so Unregister(nullptr) does nothing even when no object
    // is registered.
    if (slot != object || !object) return;
    slot = nullptr;
    entry = {};
    hookSlot = {};
}

// Stands in for the hooks of kinds that have none, so the plain macro can call the same Store and
// Clear templates with a throwaway slot.
struct NoHooks {};

} // namespace

// `Kind` names the Model enumerator whose link-table slot the pair writes; `member` and
// `hookMember` are the matching private fields.
#define QW_REGISTER_WITH_HOOKS(Type, Kind, member, HookType, hookMember)                                     \
    void DesignContext::Register(Type* object, ModelLinks entry, HookType hooks) {                           \
        Store(member, object, links[static_cast<int>(Model::Kind)], std::move(entry), hookMember,            \
              std::move(hooks));                                                                             \
    }                                                                                                        \
    void DesignContext::Unregister(Type* object) {                                                           \
        Clear(member, object, links[static_cast<int>(Model::Kind)], hookMember);                             \
    }

#define QW_REGISTER_PLAIN(Type, Kind, member)                                                                \
    void DesignContext::Register(Type* object, ModelLinks entry) {                                           \
        NoHooks none;                                                                                        \
        Store(member, object, links[static_cast<int>(Model::Kind)], std::move(entry), none, NoHooks{});      \
    }                                                                                                        \
    void DesignContext::Unregister(Type* object) {                                                           \
        NoHooks none;                                                                                        \
        Clear(member, object, links[static_cast<int>(Model::Kind)], none);                                   \
    }

// Ten kinds register here; the other eight Model kinds' link slots are filled only through
// SetLinks.
QW_REGISTER_WITH_HOOKS(ELO_PLL, PLL, pll, PLLHooks, pllHooks)
QW_REGISTER_WITH_HOOKS(ELO_VCO, VCO, vco, VCOHooks, vcoHooks)
QW_REGISTER_WITH_HOOKS(ELOFrequency, Frequency, frequency, FrequencyHooks, frequencyHooks)
QW_REGISTER_WITH_HOOKS(ELOCrystalOsc, CrystalOsc, crystalOsc, CrystalHooks, crystalHooks)
QW_REGISTER_WITH_HOOKS(ELO_LoopFilterManager, LoopFilterManager, loopFilterManager, LoopFilterManagerHooks,
                       filterManagerHooks)
QW_REGISTER_WITH_HOOKS(ELOTimeDomain, TimeDomain, timeDomain, TimeDomainHooks, timeDomainHooks)
QW_REGISTER_PLAIN(ELO_LockDetect, LockDetect, lockDetect)
QW_REGISTER_PLAIN(ELO_OutputMatching, OutputMatching, outputMatching)
QW_REGISTER_PLAIN(ELOFreqDomain, FreqDomain, freqDomain)
QW_REGISTER_PLAIN(PLLReport, Report, pllReport)

#undef QW_REGISTER_WITH_HOOKS
#undef QW_REGISTER_PLAIN
