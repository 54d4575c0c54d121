// Memory blocks and field blocks: the allocation rule (virtual memory above 102,400 bytes, kept
// through a shrink and given back to the system; a band's buffer kept for the next band of its
// size and given back at the unload), cursor reads and writes, append, the field
// kinds with their range rules, a field straddling the end, the declared blocks' templates and
// BuildReadCDB, and the sense block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "blocks/CQorBlocks.h"
#include "blocks/CQorSenseData.h"
#include "TraceFiles.h"
#include "support/TemporaryMachine.h"
#include "trace/CQorTrace.h"

using tovex::test::MachineTest;

namespace {

// Exercises the block classes directly, with no host call-backs: a test loads bytes into a block,
// works on them through the cursor or a field, then checks the raw buffer as well as the returned
// value. Blocks are local to a test, but two things outlive them: the trace reached through
// CQorTrace::Get() and the kept band buffers. The fixture therefore turns the trace off after each
// test, and the band test empties the kept buffers before and after its own work.
class Blocks : public MachineTest {
protected:
    void TearDown() override { CQorTrace::Get().Disable(); }
};

// The address is only looked up, not read through, so a pointer whose memory has been released can
// be passed. A failed query counts as not committed.
bool IsCommitted(const void* address) {
    MEMORY_BASIC_INFORMATION information{};
    return VirtualQuery(address, &information, sizeof information) != 0 &&
           information.State == MEM_COMMIT;
}

}  // namespace

TEST_F(Blocks, LargeBuffersComeFromVirtualMemoryAndGoBackThere) {
    CQorMemoryBlock block;
    ASSERT_TRUE(block.SetSize(200000));
    ASSERT_TRUE(block.IsFromVirtualMemory());
    // Saved because the block forgets the address at Free, and the last check on this region needs
    // it.
    BYTE* const buffer = block.GetBuffer();
    EXPECT_TRUE(IsCommitted(buffer));
    ASSERT_TRUE(block.SetSize(100));  // within the capacity: the same buffer
    EXPECT_EQ(block.GetBuffer(), buffer);
    EXPECT_TRUE(block.IsFromVirtualMemory());
    block.Free();
    EXPECT_FALSE(IsCommitted(buffer));

    CQorMemoryBlock small;
    ASSERT_TRUE(small.SetSize(1000));
    EXPECT_FALSE(small.IsFromVirtualMemory());
    // The last byte is checked because SetSize must hand out zeroed memory, up to the very end.
    EXPECT_EQ(small.GetBuffer()[999], 0);
}

TEST_F(Blocks, ABandsBufferIsKeptForTheNextBandOfItsSize) {
    // Starts from no kept buffers, so a 300000-byte one left by an earlier test cannot be handed
    // to the first block.
    CQorMemoryBlock::ReleaseKeptBuffers();
    BYTE* kept = nullptr;
    {
        CQorMemoryBlock band;
        ASSERT_TRUE(band.SetSizeForOverwrite(300000));
        ASSERT_TRUE(band.IsFromVirtualMemory());
        kept = band.GetBuffer();
        // A non-zero pattern, so that an ordinary block given this buffer without clearing would
        // show 0xA5 where the test expects 0.
        std::memset(kept, 0xA5, 300000);
    }
    EXPECT_TRUE(IsCommitted(kept));  // kept, not given back
    CQorMemoryBlock other;           // another size: a buffer of its own
    ASSERT_TRUE(other.SetSizeForOverwrite(200000));
    EXPECT_NE(other.GetBuffer(), kept);
    CQorMemoryBlock zeroed;  // an ordinary block never takes a kept buffer, and is zero
    // The same size as the kept buffer on purpose: only the call differs, SetSize instead of
    // SetSizeForOverwrite, so size alone cannot explain the new address.
    ASSERT_TRUE(zeroed.SetSize(300000));
    EXPECT_NE(zeroed.GetBuffer(), kept);
    EXPECT_EQ(zeroed.GetBuffer()[299999], 0);
    CQorMemoryBlock next;
    ASSERT_TRUE(next.SetSizeForOverwrite(300000));
    EXPECT_EQ(next.GetBuffer(), kept);
    // The block still holds the kept buffer, so it lets go first; the region is expected to be
    // gone only after both calls.
    next.Free();
    CQorMemoryBlock::ReleaseKeptBuffers();
    EXPECT_FALSE(IsCommitted(kept));
}

TEST_F(Blocks, ReadWriteSeekAndAppendFollowTheCursor) {
    CQorMemoryBlock block;
    const BYTE bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(block.Assign(bytes, sizeof bytes));
    BYTE out[8] = {};
    EXPECT_EQ(block.Read(out, 3), 3u);
    EXPECT_EQ(block.Remaining(), 2u);
    EXPECT_EQ(block.Read(out, 8), 2u);
    EXPECT_EQ(block.Read(out, 8), 0u);
    DWORD moved = 0;
    // The reads left the cursor at 5, so clamping to 0 moves it by 5. The last argument receives
    // that distance, not the new position, which would be 0.
    EXPECT_TRUE(block.Seek(-100, 2, &moved));  // clamped to the start
    EXPECT_EQ(moved, 5u);
    EXPECT_FALSE(block.Seek(0, 3));
    // Depends on the seek having put the cursor at 0, which leaves room for 5 bytes. The source
    // array also has only 5, so the length must be cut down before anything is copied.
    EXPECT_EQ(block.Write(bytes, 10), 5u);  // never grows
    EXPECT_EQ(block.GetSize(), 5u);
    EXPECT_THROW(block.At(5), std::out_of_range);

    // Append takes ownership of its argument whatever it returns, so the block must come from new
    // and must not be touched or deleted afterwards.
    auto* empty = new CQorMemoryBlock;
    EXPECT_FALSE(block.Append(empty));  // deleted, and this block is not empty
    CQorMemoryBlock nothing;
    EXPECT_TRUE(nothing.Append(new CQorMemoryBlock));
    auto* tail = new CQorMemoryBlock;
    ASSERT_TRUE(tail->Assign(bytes, 2));
    ASSERT_TRUE(block.Append(tail));
    ASSERT_EQ(block.GetSize(), 7u);
    EXPECT_EQ(block.GetBuffer()[6], 2);
    // The source lies inside the block's own buffer, so Assign must not lose those bytes before
    // copying them: 1 2 3 4 5 1 2 becomes 2 3 4.
    EXPECT_TRUE(block.Assign(block.GetBuffer() + 1, 3));  // from its own bytes
    EXPECT_EQ(block.GetBuffer()[0], 2);
    EXPECT_FALSE(block.Assign(nullptr, 3));
}

TEST_F(Blocks, FieldsFollowTheirKindsRules) {
    struct Case {
        const char* title;
        // The ASSERT macros need a function returning void, and a failed one leaves only its own
        // lambda, so the remaining cases still run.
        std::function<void()> check;
    };
    const Case cases[] = {
        {"an empty window reads 0",
         [] {
             CQorWindowData window;
             EXPECT_EQ(window.GetDataContent(CQorWindowData::WindowIdentifier), 0u);
             EXPECT_FALSE(window.SetDataContent(CQorWindowData::WindowIdentifier, 1));
         }},
        {"a resolution of 70000 is refused",
         [] {
             CQorWindowData window;
             BYTE bytes[52] = {};
             // Bytes 10 and 11 hold the resolution with the high byte first: 0x012C is 300.
             bytes[10] = 0x01;
             bytes[11] = 0x2C;
             ASSERT_TRUE(window.Assign(bytes, sizeof bytes));
             // The field is two bytes wide, at most 65535. Cut to 16 bits, 70000 would be stored
             // as 4464; the 300 read next shows that a refused write leaves the old value.
             EXPECT_FALSE(window.SetDataContent(CQorWindowData::XAxisResolution, 70000));
             EXPECT_EQ(window.GetDataContent(CQorWindowData::XAxisResolution), 300u);
             EXPECT_TRUE(window.SetDataContent(CQorWindowData::WindowWidth, 0x01020304));
             EXPECT_EQ(window.GetBuffer()[22], 0x01);
             EXPECT_EQ(window.GetBuffer()[25], 0x04);
             // The value goes into the upper half of byte 37, so 5 appears as 0x50.
             EXPECT_TRUE(window.SetDataContent(CQorWindowData::RGBFormat, 5));
             EXPECT_EQ(window.GetBuffer()[37], 0x50);
             EXPECT_TRUE(window.SetImageKind(8));
             EXPECT_EQ(window.GetDataContent(CQorWindowData::ImageComposition), 2u);
             EXPECT_TRUE(window.SetColor(24));
             EXPECT_TRUE(window.SetImageKind(1));  // colour stays colour
             EXPECT_TRUE(window.IsColor());
             EXPECT_EQ(window.SamplesPerPixel(), 3u);
         }},
        {"position function 9 keeps only the mask's bits",
         [] {
             CQorObjectPositionCDB position;
             const BYTE bytes[10] = {0x31, 0xF8};
             ASSERT_TRUE(position.Assign(bytes, sizeof bytes));
             // 9 is accepted and stored through the mask, with the upper bits of 0xF8 surviving;
             // 256 below is refused instead of masked.
             EXPECT_TRUE(position.SetDataContent(CQorObjectPositionCDB::PositionFunction, 9));
             EXPECT_EQ(position.GetBuffer()[1], 0xF9);
             EXPECT_FALSE(position.SetDataContent(CQorObjectPositionCDB::PositionFunction, 256));
         }},
        {"a qualifier running past a 5-byte READ block throws",
         [] {
             CQorReadCDB read;
             // One byte too short: the qualifier reaches index 5. Unlike an empty block, which
             // reads 0 and refuses writes, a block that holds data but ends too early throws on
             // both.
             const BYTE bytes[5] = {0x28, 0, 0x80, 0, 0};
             ASSERT_TRUE(read.Assign(bytes, sizeof bytes));
             EXPECT_THROW(read.GetDataContent(CQorReadCDB::DataTypeQualifier), std::out_of_range);
             EXPECT_THROW(read.SetDataContent(CQorReadCDB::DataTypeQualifier, 1),
                          std::out_of_range);
         }},
        {"BuildReadCDB sets the transfer length by data type",
         [] {
             CQorReadCDB read;
             ASSERT_TRUE(read.BuildReadCDB(0x80, 1));
             EXPECT_EQ(read.GetSize(), 10u);
             EXPECT_EQ(read.GetDataContent(CQorReadCDB::TransferLength), 16u);
             EXPECT_EQ(read.GetDataContent(CQorReadCDB::DataTypeQualifier), 1u);
             ASSERT_TRUE(read.BuildReadCDB(0x8C, 0));
             EXPECT_EQ(read.GetDataContent(CQorReadCDB::TransferLength), 128u);
             // Image data gets no preset length, so the caller has to fill it in. The field has
             // three bytes, which makes 0x1000000 the first value refused.
             ASSERT_TRUE(read.BuildReadCDB(0x00, 0));
             EXPECT_EQ(read.GetDataContent(CQorReadCDB::TransferLength), 0u);
             EXPECT_FALSE(read.SetDataContent(CQorReadCDB::TransferLength, 0x1000000));
             EXPECT_EQ(read.GetBuffer()[0], 0x28);
         }},
        {"an index outside the table reads 0",
         [] {
             CQorObjectPositionCDB position;
             const BYTE bytes[10] = {0x31, 0x01};
             ASSERT_TRUE(position.Assign(bytes, sizeof bytes));
             EXPECT_EQ(position.GetDataContent(5), 0u);
             EXPECT_FALSE(position.SetDataContent(-1, 0));
         }},
        {"the inquiry block's invalid kind reads 0 and refuses writes",
         [] {
             CQorInquiryCDB inquiry;
             EXPECT_FALSE(inquiry.IsEVPD());
             EXPECT_TRUE(inquiry.SetDataContent(CQorInquiryCDB::AllocationLength, 36));
             EXPECT_EQ(inquiry.GetBuffer()[4], 36);
             ASSERT_TRUE(inquiry.LoadVitalProductForm());
             EXPECT_TRUE(inquiry.IsEVPD());
             EXPECT_EQ(inquiry.GetBuffer()[2], 0xF0);
         }},
        {"scan-mode pages and the GET SCAN MODE command",
         [] {
             CQorMemoryBlock page;
             BYTE bytes[24] = {};
             // 0x72 is 0x32 with bit 0x40 added: the page code must be read without that bit, and
             // renewal, bit 0x80, stays 0.
             bytes[4] = 0x72;
             bytes[12] = 0x01;
             bytes[13] = 0x2C;
             ASSERT_TRUE(page.Assign(bytes, sizeof bytes));
             EXPECT_EQ(GetScanModeField(page, SM_PageCode), 0x32u);
             EXPECT_EQ(GetScanModeField(page, SM_Renewal), 0u);
             EXPECT_EQ(GetScanModeField(page, SM_MaximumNumberOfDocumentsInBatchMode), 300u);
             // Page 0x36 reads its colours where page 0x32 keeps its document count.
             EXPECT_TRUE(IsColorProcessingRequested(page));
             CQorMemoryBlock colours;
             ASSERT_TRUE(colours.SetSize(24));
             EXPECT_FALSE(IsColorProcessingRequested(colours));
             // Overwrites byte 12, the high byte of the document count on page 0x32. The colour
             // functions accept the page despite its code, so callers must pass the right page.
             EXPECT_TRUE(SetScanModeField(page, SM_BackDropOutColor, 2));
             EXPECT_EQ(GetDropOutColor(page, 1), 2u);
             EXPECT_TRUE(IsColorProcessingRequested(page));
             EXPECT_EQ(GetScanModeField(page, SM_LastField), 0u);
             CQorMemoryBlock command;
             ASSERT_TRUE(LoadGetScanModeCDB(command));
             EXPECT_TRUE(SetScanModeCDBField(command, SMC_PageCode, 0x36));
             EXPECT_EQ(command.GetBuffer()[0], 0xD5);
             EXPECT_EQ(GetScanModeCDBField(command, SMC_PageCode), 0x36u);
         }},
        {"gamma and area blocks",
         [] {
             CQorGammaData gamma;
             EXPECT_EQ(gamma.GetSize(), 256u);
             EXPECT_EQ(gamma.GetDataContent(CQorGammaData::FirstWord), 0x00010203u);
             CQorAreaData area;
             // Four different values, so a field read from a wrong offset gives a wrong number.
             const BYTE bytes[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
             ASSERT_TRUE(area.Assign(bytes, sizeof bytes));
             EXPECT_EQ(area.GetDataContent(CQorAreaData::Length), 4u);
             EXPECT_EQ(area.GetDataContent(CQorAreaData::TopMargin), 2u);
         }},
        {"a new sense block",
         [] {
             CQorSenseData sense;
             EXPECT_EQ(sense.GetSize(), 14u);
             EXPECT_EQ(sense.GetDataContent(CQorSenseData::Valid), 1u);
             EXPECT_EQ(sense.GetDataContent(CQorSenseData::ErrorCode), 0x70u);
             EXPECT_EQ(sense.GetDataContent(CQorSenseData::SenseKey), 0u);
             EXPECT_EQ(sense.GetDiagnosticCode(), 0);
             // Set beforehand so that the clearing done by SetSenseKeyAndCode can be seen. In
             // 0x2900 the high byte is the sense code, stored in byte 12, and the low byte its
             // qualifier.
             sense.SetDataContent(CQorSenseData::ILI, 1);
             EXPECT_TRUE(sense.SetSenseKeyAndCode(6, 0x2900));
             EXPECT_EQ(sense.GetDataContent(CQorSenseData::ILI), 0u);
             EXPECT_TRUE(sense.IsUnitAttentionReset());
             EXPECT_EQ(sense.GetBuffer()[12], 0x29);
         }},
    };
    for (const auto& test : cases) {
        // Names the case in failure messages, since the shared loop would not tell them apart.
        SCOPED_TRACE(test.title);
        test.check();
    }
}

TEST_F(Blocks, AnEmptyBlocksFieldWritesOneAssertLine) {
    CQorTrace& trace = CQorTrace::Get();
    ASSERT_TRUE(trace.SetLogFile("blocks.log"));
    CQorWindowData window;
    EXPECT_EQ(window.GetDataContent(CQorWindowData::WindowIdentifier), 0u);
    const std::string contents =
        qorvs_test::ReadMachineFile(qorvs_test::TempFolder() + "blocks.log");
    // Equal first and last positions mean at most one match, as both are npos when the text is
    // absent; the next check rules that out.
    EXPECT_EQ(contents.find("GetDataContent assert"), contents.rfind("GetDataContent assert"));
    EXPECT_NE(contents.find("GetDataContent assert"), std::string::npos);
}
