// The driver class that the factory builds until the maker's driver class exists: the
// framework's base class with the operations every driver must supply, a capability table with
// its one model section and a few setting tags of each kind. It lets an application open and
// close driver objects and exchange messages with the framework's dispatcher.
#pragma once

#include "SDKDriverBaseC.h"
#include "TestDriverImageTags.h"
#include "TestDriverTags.h"

class TestDriverC : public SDKDriverBaseC {
public:
    // The name of the one model the test driver serves (string 150).
    static constexpr const char* ModelName = "TestScanner";

    TestDriverC();

    const SDKCapabilityPair* GetCapabilityTable() override;
    LONG ReservedPureOperation(LONG_PTR first, LONG_PTR second) override;
    bool HasImprinterSwitch() override;

private:
    TestDriverTags m_Tags{this};
    TestDriverImageTags m_ImageTags{this};
};
