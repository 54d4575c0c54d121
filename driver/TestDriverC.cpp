// The test driver class.
#include "TestDriverC.h"

namespace {

// One section, the model whose name is string 150, with no keys: every capability takes its
// default.
constexpr SDKCapabilityPair CapabilityTable[] = {
    {-1, 150},
    {0, 0},
};

}  // namespace

// The tags hold their defaults from the start: until the life cycle sets tags up when the
// driver starts, the test driver sets up its own.
TestDriverC::TestDriverC() {
    m_Tags.RegisterWith(*this);
    m_pWindowTag = &m_Tags.window;
    m_Tags.SetUp();
}

const SDKCapabilityPair* TestDriverC::GetCapabilityTable() {
    return CapabilityTable;
}

LONG TestDriverC::ReservedPureOperation(LONG_PTR, LONG_PTR) {
    return 0;
}

bool TestDriverC::HasImprinterSwitch() {
    return false;
}
