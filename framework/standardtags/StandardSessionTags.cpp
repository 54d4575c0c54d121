// The standard session tags.
#include "standardtags/StandardSessionTags.h"

#include <cstring>
#include <vector>

namespace {

constexpr LONG BufferSize = 8192;

}  // namespace

SDKChoicePtrC SDKTagConfigurationsC::GetChoice() {
    if (!m_bItemBuilt) {
        m_Item = SDKAsciiChoiceItemC(Translate("Select Device").c_str(), 0, 0);
        m_bItemBuilt = true;
    }
    return new SDKChoiceListAsciiC(1, &m_Item, m_Item, GetChoiceModifications());
}

// The value is read from the driver on every request, so that each driver offers its own.
SDKChoicePtrC SDKTagFeederC::GetChoice() {
    m_Value = Capabilities().m_lFeederValue;
    return ListOf(1, &m_Value, m_Value);
}

SDKChoicePtrC SDKTagMaxPagesC::GetChoice() {
    m_Value = Capabilities().m_lMaxPages;
    return ListOf(1, &m_Value, m_Value);
}

SDKChoicePtrC SDKTagNopageTimeoutC::GetChoice() {
    return RangeOf(100, 32000, 1, 250);
}

SDKChoicePtrC SDKTagBufsizeC::GetChoice() {
    static const SDKLongC sizes[] = {BufferSize};
    return ListOf(1, sizes, BufferSize);
}

void SDKTagYieldProcC::SetLong(LONG element, LONG value) {
    SDKTagLongC::SetLong(element, value);
    // Writing back the address's own low 32 bits (as setting the default does) keeps it.
    if (element == 0 && value != static_cast<LONG>(m_lPointer)) {
        m_lPointer = value;
        HandToDriver();
    }
}

void SDKTagYieldProcC::SetPointerValue(LONG_PTR value) {
    m_lPointer = value;
    SDKTagLongC::SetLong(0, static_cast<LONG>(value));
    HandToDriver();
}

void SDKTagTwainYieldProcC::SetLong(LONG element, LONG value) {
    SDKTagLongC::SetLong(element, value);
    if (element == 0 && value != static_cast<LONG>(m_lPointer.load()))
        m_lPointer = value;
}

void SDKTagTwainYieldProcC::SetPointerValue(LONG_PTR value) {
    m_lPointer = value;
    SDKTagLongC::SetLong(0, static_cast<LONG>(value));
}

// The page protocol calls the application back through this address while it waits for pages.
void SDKTagYieldProcC::HandToDriver() {
    Driver().AppPage().SetYieldProc(reinterpret_cast<SDKYieldProc>(m_lPointer));
}

// The driver module holds no dialog resources: dialogs come with the window system.
void SDKTagExtendedDialogC::Initialize() {
    SDKStandardTagC::Initialize();
    m_lDialogAvailable = 0;
}

void SDKTagMoreSettingsC::Initialize() {
    SDKStandardTagC::Initialize();
    std::vector<char> name(SDKDriverBaseC::DialogResourceNameSize, '\0');
    bool sheet = false;
    DWORD flags = 0;
    Driver().GetDialogResourceName(1, name.data(), &sheet, &flags);
    m_lDialogAvailable = name[0] != '\0' ? 1 : 0;
}
