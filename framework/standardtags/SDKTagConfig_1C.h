// The device list ("Config_1"): the choice of scanner and connection. Its entries read
// "<model> on <connection>"; they come from walking the device part's connections and probing
// each for the models the driver serves. The selection is kept in the settings file (keys
// "Model" and "Connection" of the driver's section), not in the tag save files.
//
// The list has three states. Deferred (after set-up): any text is accepted and no device is
// touched, so that opening a driver never probes devices. Stale: the next request for the
// choice walks the devices. Listed: the entries of the last walk are offered.
#pragma once

#include <string>

#include "standardtags/SDKStandardTagC.h"
#include "tags/DeviceListTag.h"
#include "IsisTagNumbers.h"

class SDKTagConfig_1C : public SDKStandardTagC<SDKTagAsciiC>, public SDKDeviceListTagI {
public:
    static constexpr LONG MaximumEntries = 25;
    // Characters of an entry's text and of a model name; longer ones are cut.
    static constexpr size_t MaximumTextLength = 127;
    static constexpr size_t MaximumConnectionLength = 79;

    static constexpr WORD TagId = IsisTag::Config_1;

    using SDKStandardTagC::SDKStandardTagC;
    // Enters the deferred state.
    void Initialize() override;
    WORD GetTagID() override { return TagId; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
    // Stores the text and keeps the selection it names in the settings file.
    void SetAscii(const char* text) override;
    // The stored selection ("<Model> on <Connection>").
    void SetDefault() override;
    // The entry's text unchanged.
    const char* GetChoiceText(LONG entry, LONG mask) override;

    // The application's requests for the tag leave the deferred state; Rescan and the driver's
    // configuration check make the list stale; the check lists every model while it asks for a
    // configuration.
    void LeaveDeferred() { m_bDeferred = false; }
    void MakeStale() override {
        m_bListed = false;
        m_bDeferred = false;
    }
    void SetAllModels(bool allModels) override { m_bAllModels = allModels; }
    bool IsDeferred() const { return m_bDeferred; }
    bool IsListed() const { return m_bListed; }

private:
    void BuildList();
    void PrepareDevicePart();
    std::string WantedModel();
    // Adds the entries of every connection the device part reaches (of the wanted model only,
    // unless it is empty or every model is asked for).
    void WalkDevices(const std::string& wantedModel);
    void AddEntry(const std::string& text, LONG model);

    LONG m_lCount = 0;
    SDKAsciiChoiceItemC m_Entries[MaximumEntries];
    bool m_bListed = false;
    bool m_bDeferred = true;
    bool m_bAllModels = false;
};
