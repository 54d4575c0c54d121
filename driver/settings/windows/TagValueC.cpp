// Captured tag values.
#include "settings/windows/TagValueC.h"

#include <cstdio>

#include "logs/DriverLog.h"
#include "tags/SDKTagBaseC.h"

// Each value lives in the member that matches its tag's type, and the type is asked anew in each
// call: Capture fills that member, Apply and DumpLine use it. Capture has to come first, since an
// entry without it would write its initial 0, 0/1 or empty text into the tag.
bool TagValueC::Capture() {
    switch (m_pTag->GetType()) {
        case SDKTagTypeAscii: {
            const char* text = m_pTag->GetAscii();
            // Assigning a null pointer to a std::string is undefined, so a tag without text is
            // kept as empty text.
            m_Text = text != nullptr ? text : "";
            return true;
        }
        case SDKTagTypeLong:
            m_lValue = m_pTag->GetLong(0);
            return true;
        case SDKTagTypeRational:
            m_ratValue = m_pTag->GetRational(0);
            return true;
        default:
            DriverLogPrintf("assertion failed: %s has type %d", m_pTag->GetName(),
                            static_cast<int>(m_pTag->GetType()));
            return false;
    }
}

void TagValueC::Apply() {
    switch (m_pTag->GetType()) {
        case SDKTagTypeAscii:
            m_pTag->SetAscii(m_Text.c_str());
            break;
        case SDKTagTypeLong:
            m_pTag->SetLong(0, m_lValue);
            break;
        case SDKTagTypeRational:
            m_pTag->SetRational(0, m_ratValue);
            break;
        // Types that Capture refuses are skipped here too, so such a tag is left as it is.
        default:
            break;
    }
}

std::string TagValueC::DumpLine() {
    // Longer lines are cut to 1023 characters plus the terminator; only the log line is shortened,
    // m_Text stays whole.
    char line[1024] = {};
    const char* name = m_pTag->GetName();
    switch (m_pTag->GetType()) {
        case SDKTagTypeAscii:
            std::snprintf(line, sizeof line, "  %s=\"%s\"", name, m_Text.c_str());
            break;
        case SDKTagTypeLong:
            std::snprintf(line, sizeof line, "  %s=%d", name, static_cast<int>(m_lValue));
            break;
        case SDKTagTypeRational:
            std::snprintf(line, sizeof line, "  %s=%d/%d", name,
                          static_cast<int>(m_ratValue.Numerator()),
                          static_cast<int>(m_ratValue.Denominator()));
            break;
        default:
            std::snprintf(line, sizeof line, "  %s", name);
            break;
    }
    return line;
}

TagValueC& TagValueListC::Append(SDKTagBaseC* tag) {
    // Each entry is its own heap object, so the returned reference stays valid when the vector
    // grows.
    m_Entries.push_back(std::make_unique<TagValueC>(tag));
    return *m_Entries.back();
}
