// The job number, the job title and the panel's current job.
#include "settings/periphery/JobBehaviours.h"

#include "commands/PanelCommands.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The job number, the job title and the current job share this capability, so a model offers all
// three or none.
const RangeCapability& Jobs(SDK_DRIVERC& driver) {
    return driver.ModelFeatures().m_JobNumber;
}

}  // namespace

bool JobNumberC::IsEnabled() {
    return Jobs(*pDriver).bOffered;
}

SDKChoicePtrC JobNumberC::GetChoice() {
    const RangeCapability& jobs = Jobs(*pDriver);
    return RangeOf(jobs.lMin, jobs.lMax, 1, jobs.lDefault);
}

SDKLongC JobNumberC::GetDisabledValue() {
    return Jobs(*pDriver).lDisabled;
}

bool JobTitleC::IsEnabled() {
    return Jobs(*pDriver).bOffered;
}

// The title belongs to the job chosen in JobNumber, not to the panel's current job, so an
// application sets JobNumber first. The returned pointer refers to m_Text and holds only until the
// next call, which clears it.
const char* JobTitleC::GetAscii() {
    m_Text.clear();
    SDK_DRIVERC& driver = *pDriver;
    if (!driver.IsStarted()) {
        return m_Text.c_str();
    }
    const LONG job = driver.JobNumber.GetLong(0);
    // Job 0 stands for no job here: it has no title to read, and SetAscii sends nothing for it.
    if (job == 0) {
        return m_Text.c_str();
    }
    try {
        m_Text = driver.ReadJobData(job);
    } catch (LONG code) {
        DriverLogPrintf("JobTitle: the title of job %d was not read (%d)", static_cast<int>(job),
                        static_cast<int>(code));
        m_Text.clear();
    }
    return m_Text.c_str();
}

// The text goes straight to the scanner and is not kept in m_Text; a later GetAscii asks the
// scanner again.
void JobTitleC::SetAscii(const char* text) {
    SDK_DRIVERC& driver = *pDriver;
    if (text == nullptr || !driver.IsStarted()) {
        return;
    }
    const LONG job = driver.JobNumber.GetLong(0);
    if (job == 0) {
        return;
    }
    try {
        driver.SendJobData(job, text);
    } catch (LONG code) {
        DriverLogPrintf("JobTitle: the title of job %d was not written (%d)", static_cast<int>(job),
                        static_cast<int>(code));
    }
}

bool CurrentJobNumberC::IsEnabled() {
    return Jobs(*pDriver).bOffered;
}

SDKChoicePtrC CurrentJobNumberC::GetChoice() {
    const RangeCapability& jobs = Jobs(*pDriver);
    return RangeOf(jobs.lMin, jobs.lMax, 1, jobs.lDefault);
}

SDKLongC CurrentJobNumberC::GetDisabledValue() {
    return Jobs(*pDriver).lDisabled;
}

// The number is read from the panel each time, so it follows a job picked there. A result of 0 can
// also mean that the driver is not started or that the read failed.
LONG CurrentJobNumberC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    if (!driver.IsStarted()) {
        return 0;
    }
    try {
        OperationPanelRecord record{};
        driver.ReadOperationPanel(&record);
        return record.JobNumber;
    } catch (LONG code) {
        DriverLogPrintf("CurrentJobNumber: the panel record was not read (%d)",
                        static_cast<int>(code));
        return 0;
    }
}

// The value goes to the panel without being stored in the tag, as GetLong takes its answer from
// there. A 0 is dropped, so the current job can't be cleared this way.
void CurrentJobNumberC::SetLong(LONG, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    if (!driver.IsStarted() || value == 0) {
        return;
    }
    try {
        driver.WriteCurrentJob(value);
    } catch (LONG code) {
        DriverLogPrintf("CurrentJobNumber: the panel record was not written (%d)",
                        static_cast<int>(code));
    }
}
