// Our stand-in of the maker's JPEG coder library QorJpgDC.dll: CreateJpgDCClassObject makes a
// coder object over the JPEG coder of the image algorithms. No exception leaves an operation:
// one thrown by the owner's call-back ends the feed with 13 (the owner keeps its own errors).
#include "QorJpgDC.h"

#include <new>

#include "JpegCoder.h"
#include "tovex/export.h"
#include "windows.h"

namespace {

using tovex::imaging::JpegCoder;
using tovex::imaging::JpegCoderSink;
using tovex::imaging::kJpegCoderBadArgument;
using tovex::imaging::kJpegCoderBadData;
using tovex::imaging::kJpegCoderDone;
using tovex::imaging::kJpegCoderNoMemory;

// Wraps a JpegCoder as the coder object callers hold. Bytes given to Feed go straight into the
// coder, which reports back through the private sink overrides; each of these becomes one
// call-back kind, 1 to 4, sent through Call. The object is made by CreateJpgDCClassObject and ends
// in Release, which deletes it; the private destructor keeps outside code from deleting it another
// way.
class JpgDCCoder final : public IJpgDCCoder, private JpegCoderSink {
public:
    JpgDCCoder() { coder_.SetSink(this); }

    LONG WINAPI Release() override {
        delete this;
        return 0;
    }

    LONG WINAPI RegisterCallback(const JpgDCCallbackRecord* record) override {
        if (record == nullptr) {
            callback_ = JpgDCCallbackRecord{};
            return kJpegCoderDone;
        }
        callback_ = *record;
        return kJpegCoderDone;
    }

    LONG WINAPI EndOfStream() override { return Answer(coder_.EndOfStream()); }

    LONG WINAPI SetQuality(LONG quality) override { return Answer(coder_.SetQuality(quality)); }

    LONG WINAPI Feed(const BYTE* data, LONG length) override {
        // Refused before the cast, since a negative length would turn into a huge std::size_t.
        // Null data with length 0 passes.
        if (length < 0 || (data == nullptr && length != 0))
            return Answer(kJpegCoderBadArgument);
        try {
            return Answer(coder_.Feed(data, static_cast<std::size_t>(length)));
        } catch (const std::bad_alloc&) {
            // Ends the stream so that the half-read image is not continued by the next Feed. Its
            // own answer is dropped: the caller gets the memory error.
            coder_.EndOfStream();
            return Answer(kJpegCoderNoMemory);
        } catch (...) {
            coder_.EndOfStream();
            return Answer(kJpegCoderBadData);
        }
    }

private:
    ~JpgDCCoder() = default;

    static LONG Answer(std::int32_t result) {
        // Success leaves the thread's last error as it was, so callers must look at the result
        // first.
        if (result != kJpegCoderDone)
            SetLastError(static_cast<DWORD>(result));
        return result;
    }

    void Call(LONG kind, LPVOID first, LONG_PTR second) {
        // A flag of 0 silences the reports only; the coder goes on working through the stream.
        if (callback_.callback != nullptr && callback_.flag != 0)
            callback_.callback(callback_.object, kind, first, second);
    }

    void OnImageInfo(ImageInfoRecord& record) override { Call(1, &record, 0); }
    void OnBlock(std::uint8_t* firstLine, std::int32_t lines) override {
        Call(2, firstLine, lines);
    }
    void OnImage(ImageInfoRecord& record) override { Call(3, &record, 0); }
    void OnData(const std::uint8_t* data, std::size_t bytes) override {
        // The cast is needed because all kinds share one non-const pointer parameter.
        Call(4, const_cast<std::uint8_t*>(data), static_cast<LONG_PTR>(bytes));
    }

    JpegCoder coder_;
    JpgDCCallbackRecord callback_{};
};

}  // namespace

extern "C" {

TOVEX_EXPORT IJpgDCCoder* WINAPI CreateJpgDCClassObject() try { return new JpgDCCoder(); }
TOVEX_EXPORT_FAILS(nullptr)

}  // extern "C"
