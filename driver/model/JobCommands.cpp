// The Tovex's jobs: the panel's current job number (a byte of the panel record) and the titles
// of the 99 jobs, read and sent one record at a time.
#include "model/JobCommands.h"

#include <cstring>

#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"

namespace {

// A job number outside 1-99 is refused before anything is sent.
void CheckJobNumber(LONG job) {
    if (job < VobJobs::FirstJob || job > VobJobs::LastJob) {
        DriverLogPrintf("Job number %d refused", static_cast<int>(job));
        throw PIX_ERR_PARAM;
    }
}

}  // namespace

LONG SDK_VobC::GetCurrentJobNumber() {
    OperationPanelRecord record{};
    ReadOperationPanel(&record);
    return record.JobNumber;
}

void SDK_VobC::SetCurrentJobNumber(LONG job) {
    CheckJobNumber(job);
    // Read, changed and written under the panel record's lock; a failure passes.
    WriteCurrentJob(job);
}

std::string SDK_VobC::ReadJobData(LONG job) {
    CheckJobNumber(job);
    VobJobs::ReadCDB cdb;
    cdb.TransferIdentification().SetWord(static_cast<DWORD>(job));
    VobJobs::JobData data("ReadData");
    try {
        ExecuteReadData(&cdb, &data, data.GetSize());
    } catch (LONG code) {
        // A title that cannot be read is the empty title.
        DriverLogPrintf("ReadJobData(%d) failed (%d)", static_cast<int>(job),
                        static_cast<int>(code));
        return {};
    }
    // Bounded by the field: a title of 29 characters carries no terminator.
    const char* title = reinterpret_cast<const char*>(data.String().GetData());
    return std::string(title, strnlen(title, VobJobs::TitleBytes));
}

void SDK_VobC::SendJobData(LONG job, const char* text) {
    CheckJobNumber(job);
    VobJobs::SendCDB cdb;
    cdb.TransferIdentification().SetWord(static_cast<DWORD>(job));
    VobJobs::JobData data("SendData");
    if (text != nullptr) {
        // With its terminator when it fits, else its first 29 characters.
        std::memcpy(data.String().GetData(), text,
                    std::min(std::strlen(text) + 1, VobJobs::TitleBytes));
    }
    ExecuteWriteData(&cdb, &data, data.GetSize());
}
