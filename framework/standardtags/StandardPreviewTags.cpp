// The standard preview tags.
#include "standardtags/StandardPreviewTags.h"

namespace {

bool IsFast(SDKTagBaseC& previewSpeed) {
    return previewSpeed.GetLong(0) != 0;
}

}  // namespace

SDKChoicePtrC SDKTagPreviewResolutionC::GetChoice() {
    if (IsFast(Required(SDKNamedTag::PreviewSpeed))) {
        return new SDKChoiceOneRatC(Capabilities().m_PreviewResolution[Driver().GetImageType()]);
    }
    return new SDKChoiceOneRatC(SDKRatC(0, 1));
}

SDKChoicePtrC SDKTagPreviewModeC::GetChoice() {
    if (IsFast(Required(SDKNamedTag::PreviewSpeed))) {
        return OneValue(Capabilities().m_PreviewMode[Driver().GetImageType()]);
    }
    return OneValue(0);
}

SDKChoicePtrC SDKTagPreviewSpeedC::GetChoice() {
    static const SDKLongC speeds[] = {0, 1};
    return ListOf(2, speeds, 1);
}

// The list is {0, 1}: the entry stands for the value.
const char* SDKTagPreviewSpeedC::GetChoiceText(LONG entry, LONG) {
    return ChoiceWord(entry != 0 ? "Fast" : "Normal");
}

void SDKTagPreviewCallbackC::SetLong(LONG element, LONG value) {
    SDKTagLongC::SetLong(element, value);
    // Writing back the address's own low 32 bits (as setting the default does) keeps it.
    if (element == 0 && value != static_cast<LONG>(m_lPointer)) {
        m_lPointer = value;
    }
}

void SDKTagPreviewCallbackC::SetPointerValue(LONG_PTR value) {
    m_lPointer = value;
    SDKTagLongC::SetLong(0, static_cast<LONG>(value));
}
