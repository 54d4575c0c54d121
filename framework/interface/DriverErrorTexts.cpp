// The table of the driver's error texts.
#include "DriverErrorTexts.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "base/TextCopy.h"

namespace {

// The codes are negative; LoadDriverString reaches them by negating a positive string number.
struct ErrorText {
    LONG code;
    const char* text;
};

// The lookup is a linear search for an exact code, so the order of entries carries no meaning, but
// with a duplicated code only the first entry would be found.
constexpr ErrorText ErrorTexts[] = {
    {-4400, "Scanner is not ready. (Power may have been cycled.) Try operation again."},
    {-4401, "No page was found in the feeder."},
    {-4408, "Scanner parameters are incorrect."},
    {-4410, "Scanner timed out, check paper feeder."},
    {-4426, "Paper jammed in scanner; clear paper and push STOP button."},
    {-4429, "The scanner cover or upper unit is open. Remove jammed paper, and push STOP button."},
    {-4430, "Lamp was over.~Amrel"},
    {-4431, "Scanner hardware problem."},
    {-4433, "Scanner control software detected error."},
    {-4438, "Scanner command invalid in current state."},
    {-4464, "This application does not support batch separation."},
    {-4500, "Not enough memory."},
    {-4510, "Invalid file handle."},
    {-4512, "Can't write to file."},
    {-4514, "File not found."},
    {-4515, "Can't open file."},
    {-4517, "Seek error."},
    {-4523, "Unknown error."},
    {-4526, "User cancelled operation."},
    {-4536, "Can't locate device; check cable and power."},
    {-4539, "Driver in use by another program."},
    {-4557, "ASPI command aborted."},
    {-4619,
     "A double paper-feed has occured. Please check the document and the scanned image on the "
     "display and scan the document again."},
    {-4700, "None"},
    {-4702, "Cannot found library."},
    {-4703, "Illegal libray file."},
    {-4707, "Staple detected."},
    {-4708, "Scanner out of memory."},
    {-4709, "Mixed documents detected."},
    {-4716, "Power on Reset or Bus Device Reset"},
    {-4761, "Verify count mismatch.  Too many pages found in the feeder."},
    {-4762, "Verify count mismatch.  Too few pages found in the feeder."},
    {-4763, "Scan Area Setting is incorrect to scan. Please set possible Scan Area."},
    {-4791, "No ink cartridge in imprinter socket."},
    {-4800, "The business card feeder is opened. Operation will stop."},
    {-4801,
     "Business Card Feeder is either opened or closed while pre scan window is active. Scanning "
     "is canceled."},
};

// Only the pointer is held, not a copy, so the table and its texts must stay valid for as long as
// lookups can happen. Null means that no driver table is set.
std::atomic<const SDKDriverString*> driverStrings{nullptr};

// An entry numbered 0 ends the table, so a table without one would be read past its end, and
// string number 0 is never found. The pointer is loaded once, so a search stays within one table
// even if another is set meanwhile.
const char* FindDriverString(UINT stringNumber) {
    for (const SDKDriverString* entry = driverStrings.load();
         entry != nullptr && entry->number != 0; ++entry) {
        if (entry->number == stringNumber) {
            return entry->text;
        }
    }
    return nullptr;
}

}  // namespace

// Replaces the previous table as a whole; null leaves only the built-in error texts.
void SDKSetDriverStrings(const SDKDriverString* strings) {
    driverStrings.store(strings);
}

// The result points to a string literal, so the caller may keep it and must not free it; an
// unknown code gives null.
const char* FindDriverErrorText(LONG isisCode) {
    const auto found =
        std::find_if(std::begin(ErrorTexts), std::end(ErrorTexts),
                     [isisCode](const ErrorText& entry) { return entry.code == isisCode; });
    return found != std::end(ErrorTexts) ? found->text : nullptr;
}

int LoadDriverString(UINT stringNumber, char* buffer, int bufferSize) {
    const char* text = FindDriverString(stringNumber);
    if (text == nullptr) {
        // The driver's own strings take precedence over the built-in texts. Without a match there,
        // number 4401 is looked up as code -4401 and yields "No page was found in the feeder."
        text = FindDriverErrorText(-static_cast<LONG>(stringNumber));
    }
    // An unknown number and an unusable buffer both give 0, and the buffer is left untouched. The
    // size check must also come before the cast below, which would turn a negative size into a
    // huge one.
    if (text == nullptr || buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    return static_cast<int>(tovex::base::CopyText(buffer, static_cast<size_t>(bufferSize), text));
}
