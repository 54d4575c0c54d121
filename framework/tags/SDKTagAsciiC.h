// The ASCII setting tag: its text lives in element 0 of the current value set. A subclass must
// supply UserGetAscii and UserSetAscii (they reach the stored text through GetAscii and
// SetAscii): the checked accessors and the kit's choice go through them. The checked read of a
// text the tag's list does not hold answers the list's default.
#pragma once

#include <memory>
#include <string>

#include "tags/values/CNodeListManager.h"
#include "tags/SDKTagC.h"

class SDKTagAsciiC : public SDKTagC<SDKAsciiC> {
public:
    SDKTagAsciiC() = default;
    explicit SDKTagAsciiC(SDKDriverBaseC* driver) : SDKTagC(driver) {}
    ~SDKTagAsciiC() override;

    LONG GetType() override;
    SDKChoicePtrC GetChoice() override;
    SDKChoicePtrC GetDisabledChoice() override;
    // The stored text, "" when there is none.
    const char* GetAscii() override;
    void SetAscii(const char* text) override;
    const char* GetAsciiCheck(bool driverRead) override;
    void SetAsciiCheck(const char* text) override;
    const char* GetDisabledAscii() override;
    const char* DriverGetAscii() override;
    // Sets the text to the choice's default; the element count stays.
    void SetDefaultOne() override;
    // The length of the text with its terminator (SetLength still counts elements).
    LONG GetLength() override;

    // Operations the typed tag adds after those of the base, in this order.
    virtual const char* GetDisabledValue();
    // The application's choice modifications, held as items with the text; a null text is
    // refused with PIX_ERR_PARAM.
    virtual void AddExcludedChoice(const char* text);
    virtual void RemoveExcludedChoice(const char* text);
    virtual void ClearExcludedChoices();
    virtual void AddAllowedChoice(const char* text);
    virtual void RemoveAllowedChoice(const char* text);
    virtual void ClearAllowedChoices();

    CNodeListManager<SDKAsciiChoiceItemC>* GetChoiceModifications() const {
        return m_pModifications.get();
    }

    operator const char*() { return GetAscii(); }  // NOLINT: reads as the text

private:
    CNodeListManager<SDKAsciiChoiceItemC>& Modifications();
    static SDKAsciiChoiceItemC ItemOf(const char* text);
    const char* ReadUserText();

    std::unique_ptr<CNodeListManager<SDKAsciiChoiceItemC>> m_pModifications;
    // The default text a checked read answered last; valid until this tag's next such read.
    std::string m_CheckedDefaultText;
};
