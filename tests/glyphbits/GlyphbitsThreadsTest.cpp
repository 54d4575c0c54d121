// Concurrency: the exports keep no shared state, so threads rendering at the same time each
// get exactly the bytes a lone call gives.
#include <latch>
#include <thread>

#include "GlyphbitsMachine.h"

namespace {

// Renders one request alone as the reference, then has two threads repeat it twenty times each
// into buffers of their own, counting the rounds that return 0 and give the reference's bytes. The
// counts are checked on the main thread once both threads are joined.
class GlyphbitsThreads : public GlyphbitsMachine {
protected:
    OutputRows Render() const {
        OutputRows output(kDisplayHeight, kDisplayPitch);
        GlyphbitsParams request =
            Request(output, "Paper jam. Open the cover.", kPackagedFace, 12, kDisplayWidth);
        request.lpszBitmap = MAKEINTRESOURCEA(GLYPHBITS_PICTURE_WARNING);
        request.nBitmapSpace = 7;
        lastResult_ = indirect_(&request);
        return output;
    }
    // Carries the call's result out of Render(), whose return value is the buffer; mutable because
    // Render() is const.
    mutable DWORD lastResult_ = 0;
};

TEST_F(GlyphbitsThreads, ThreadsRenderingAtOnceGetTheSameBytes) {
    const OutputRows expected = Render();
    ASSERT_EQ(lastResult_, 0u);
    ASSERT_TRUE(expected.AnyInk(0, 0, kDisplayWidth, kDisplayHeight));

    constexpr int kThreads = 2;
    constexpr int kRounds = 20;
    // Holds each thread until both have arrived, so the rounds overlap instead of one thread
    // finishing before the other starts.
    std::latch start(kThreads);
    // Each thread writes its own element only, and the elements are read after the joins, so no
    // lock is needed.
    int matching[kThreads] = {};
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                OutputRows output(kDisplayHeight, kDisplayPitch);
                // Built here rather than through Render(), which would have both threads write
                // lastResult_ at once.
                GlyphbitsParams request =
                    Request(output, "Paper jam. Open the cover.", kPackagedFace, 12, kDisplayWidth);
                request.lpszBitmap = MAKEINTRESOURCEA(GLYPHBITS_PICTURE_WARNING);
                request.nBitmapSpace = 7;
                if (indirect_(&request) == 0 && output.Bytes() == expected.Bytes())
                    ++matching[index];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int index = 0; index < kThreads; ++index)
        EXPECT_EQ(matching[index], kRounds) << index;
}

}  // namespace
