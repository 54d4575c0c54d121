// The scanner's job memory: the job an application chooses (JobNumber), that job's title as
// the scanner keeps it (JobTitle) and the job the operation panel shows (CurrentJobNumber).
// All three are offered while the model supports jobs, over the model's range of job numbers.
#pragma once

#include <windows.h>

#include <string>

#include "settings/paper/PaperPathRules.h"

class JobNumberC : public PaperBehaviourC<240, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
};

class JobTitleC : public DriverBehaviourC<241, SDKTagAsciiC> {
public:
    bool IsEnabled() override;
    const char* GetDisabledValue() override { return ""; }
    // The title of job JobNumber as the scanner keeps it; the empty text before the start,
    // for job 0 and when the scanner fails. Kept by value in the member.
    const char* GetAscii() override;
    // Writes the title of job JobNumber once started; nothing for job 0. A failure is
    // logged and dropped.
    void SetAscii(const char* text) override;

private:
    std::string m_Text;
};

class CurrentJobNumberC : public PaperBehaviourC<242, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    // The operation panel's current job; 0 before the start and when the scanner fails.
    LONG GetLong(LONG element) override;
    // Puts the job into the operation panel's record (read, changed and written under the
    // panel's lock); nothing before the start or for 0, a failure is logged and dropped.
    void SetLong(LONG element, LONG value) override;
};
