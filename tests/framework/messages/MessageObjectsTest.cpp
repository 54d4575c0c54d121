// The message objects: each kind reports its type number and log name, copies keep what the
// reader relies on (a no-page error's copy is stamped anew, a data copy takes the whole own
// buffer), tag numbers keep their low 16 bits, text messages own their text, variable-size data
// messages hold exactly what they were made for, and shared buffers live as long as a message
// refers to them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "IsisDefinitions.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

namespace {

using MessagePointer = std::unique_ptr<SDKMsgC>;

// Holds a factory rather than a finished message, so the loop builds each message itself and takes
// ownership of the pointer the factory returns.
struct KindCase {
    std::function<SDKMsgC*()> make;
    LONG type;
    const char* name;
};

TEST(MessageObjects, EveryKindReportsItsTypeAndItsCopyKeepsTheKind) {
    // The names are compared character by character, so the padding, the slashes and the number
    // inside each string count as part of the log name. A kind added here needs its exact text,
    // spaces included.
    const KindCase cases[] = {
        {[] { return new SDKMsgWindowStartC(1); }, 0, "SDK_MSG_WINDOW_START, // 0"},
        {[] { return new SDKMsgWindowDoneC(); }, 1, "SDK_MSG_WINDOW_DONE,  // 1"},
        {[] { return new SDKMsgTagLongC(256, 2480); }, 2, "SDK_MSG_TAG_LONG,     // 2"},
        {[] { return new SDKMsgDataC<0x1000>(0); }, 3, "SDK_MSG_DATA,         // 3"},
        {[] { return new SDKMsgErrorC(-4426); }, 4, "SDK_MSG_ERROR,        // 4"},
        {[] { return new SDKMsgScanDoneC(); }, 5, "SDK_MSG_SCAN_DONE,    // 5"},
        {[] { return new SDKMsgTagAsciiC(1294, "Letter"); }, 6, "SDK_MSG_TAG_ASCII,    // 6"},
        {[] { return new SDKMsgTagRatC(282, 300, 1); }, 7, "SDK_MSG_TAG_RAT,      // 7"},
        {[] { return new SDKMsgBardataReadyC(); }, 8, "SDK_MSG_BARDATAREADY, // 8"},
        {[] { return new SDKMsgNextPageC(); }, 9, "SDK_MSG_NEXTPAGE,     // 9"},
        {[] { return new SDKMsgEndorserDataStartC(); }, 10, "SDK_MSG_ENDORSER_DATA_START, // 10"},
        {[] { return new SDKMsgEndorserDataReadyC(); }, 11, "SDK_MSG_ENDORSER_DATA_READY, // 11"},
    };
    for (const KindCase& kind : cases) {
        SCOPED_TRACE(kind.name);
        MessagePointer message(kind.make());
        EXPECT_EQ(message->GetType(), kind.type);
        EXPECT_STREQ(SDKMsgTypeName(message->GetType()), kind.name);
        MessagePointer copy(message->Copy());
        // Stops the test on a null copy, because the checks below dereference it.
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), message.get());
        EXPECT_EQ(copy->GetType(), kind.type);
    }
}

// Tests both edges of the range: the last kind is 11, so 12 is the first number past it, and -1
// lies just below 0.
TEST(MessageObjects, TypeNamesOutsideTheKindsAreUnknown) {
    EXPECT_STREQ(SDKMsgTypeName(12), "unknown message type");
    EXPECT_STREQ(SDKMsgTypeName(-1), "unknown message type");
}

TEST(MessageObjects, CopiesCarryTheValues) {
    SDKMsgWindowStartC start(1);
    MessagePointer startCopy(start.Copy());
    EXPECT_EQ(static_cast<SDKMsgWindowStartC*>(startCopy.get())->GetValue(), 1);

    SDKMsgTagLongC tagLong(0x0100, 2480);
    MessagePointer longCopy(tagLong.Copy());
    // The downcast is unchecked. It holds because a copy keeps the kind of its original, which the
    // test above checks through GetType.
    const auto* longValue = static_cast<SDKMsgTagLongC*>(longCopy.get());
    EXPECT_EQ(longValue->GetTag(), 0x0100);
    EXPECT_EQ(longValue->GetValue(), 2480);

    SDKMsgTagRatC tagRational(282, 600, 2);
    MessagePointer rationalCopy(tagRational.Copy());
    const auto* rational = static_cast<SDKMsgTagRatC*>(rationalCopy.get());
    EXPECT_EQ(rational->GetTag(), 282);
    EXPECT_EQ(rational->GetNumerator(), 600);
    EXPECT_EQ(rational->GetDenominator(), 2);

    // The second argument comes back through SimulatesNopage. A copy that passed on only the code
    // would lose it, so the flag is set to true here and checked separately.
    SDKMsgErrorC error(-4426, true);
    MessagePointer errorCopy(error.Copy());
    const auto* errorValue = static_cast<SDKMsgErrorC*>(errorCopy.get());
    EXPECT_EQ(errorValue->GetCode(), -4426);
    EXPECT_TRUE(errorValue->SimulatesNopage());
}

// A pointer-sized value survives the message unchanged (the private pointer tags).
TEST(MessageObjects, LongTagMessagesCarryPointerSizedValues) {
    int marker = 0;
    // On a 64-bit build this address can need more than 32 bits, so a value squeezed through a
    // 32-bit integer on its way in, out or through Copy would no longer compare equal.
    const auto address = reinterpret_cast<LONG_PTR>(&marker);
    SDKMsgTagLongC message(2157, address);
    MessagePointer copy(message.Copy());
    EXPECT_EQ(static_cast<SDKMsgTagLongC*>(copy.get())->GetValue(), address);
}

TEST(MessageObjects, TagNumbersKeepTheirLowSixteenBits) {
    // 0x12345 & 0xFFFF is 0x2345. The text message below behaves alike: 0x10000 + 1294 loses the
    // added bit and leaves 1294.
    SDKMsgTagLongC message(0x12345, 1);
    EXPECT_EQ(message.GetTag(), 0x2345);
    SDKMsgTagAsciiC text(0x10000 + 1294, "A4");
    EXPECT_EQ(text.GetTag(), 1294);
}

TEST(MessageObjects, NoPageErrorCopyIsStampedWithTheTimeOfTheCopy) {
    // Must exist before the original is made, so that both stamps are taken from the controlled
    // clock.
    tovex::platform::AutoAdvancingClock clock;  // only Advance moves time
    SDKMsgErrorC original(PIX_ERR_NOPAGE);
    const DWORD made = original.GetTickCount();
    EXPECT_NE(made, 0u);
    tovex::platform::Clock::Advance(5000);
    MessagePointer copy(original.Copy());
    const DWORD copied = static_cast<SDKMsgErrorC*>(copy.get())->GetTickCount();
    // A copy that took over the original's stamp would give 0 here. The subtraction is unsigned,
    // so it stays right even if the tick count wraps between the two stamps.
    EXPECT_EQ(copied - made, 5000u);
    EXPECT_EQ(static_cast<SDKMsgErrorC*>(copy.get())->GetCode(), PIX_ERR_NOPAGE);
}

TEST(MessageObjects, TextMessageOwnsItsText) {
    std::string text = "Letter - 8.5 x 11 in";
    SDKMsgTagAsciiC message(1294, text.c_str());
    // The new text has 34 characters against 20 before, so the string overwrites or replaces its
    // old storage. A message that had kept the c_str() pointer would now read changed or freed
    // memory.
    text.assign("changed after the message was made");
    text.shrink_to_fit();
    EXPECT_STREQ(message.GetValue(), "Letter - 8.5 x 11 in");
    MessagePointer copy(message.Copy());
    // Different addresses show that the copy has text of its own and does not depend on how long
    // the original lives.
    EXPECT_NE(static_cast<SDKMsgTagAsciiC*>(copy.get())->GetValue(), message.GetValue());
    EXPECT_STREQ(static_cast<SDKMsgTagAsciiC*>(copy.get())->GetValue(), "Letter - 8.5 x 11 in");
    // Null text is accepted and reads back as an empty string, so a reader of GetValue gets a
    // valid pointer in this case too.
    SDKMsgTagAsciiC empty(1294, nullptr);
    EXPECT_STREQ(empty.GetValue(), "");
}

TEST(MessageObjects, DataCopyTakesTheWholeOwnBufferWhateverTheSize) {
    constexpr DWORD Capacity = 0x1000;
    SDKMsgDataC<Capacity> message(0);
    EXPECT_EQ(message.GetSize(), Capacity);
    BYTE* data = message.GetPtr();
    // The buffer has one byte more than its capacity, so index 0x1000 may be written. That last
    // byte then gets a different value, which tells it apart from the byte before it.
    std::memset(data, 0x5A, Capacity + 1);
    data[Capacity] = 0xC3;
    // With the size at 10, a copy of just the used bytes would miss positions 0xFFF and 0x1000,
    // the two checked below.
    message.SetSize(10);
    MessagePointer copy(message.Copy());
    auto* copied = static_cast<SDKMsgDataC<Capacity>*>(copy.get());
    EXPECT_EQ(copied->GetSize(), 10u);
    EXPECT_EQ(copied->GetPtr()[Capacity - 1], 0x5A);
    EXPECT_EQ(copied->GetPtr()[Capacity], 0xC3);
    EXPECT_NE(copied->GetPtr(), data);
}

TEST(MessageObjects, DataSizeCannotExceedTheCapacity) {
    SDKMsgDataC<0x2000> message(0);
    // A size equal to the capacity is still accepted; one byte more is refused.
    message.SetSize(0x2000);
    EXPECT_EQ(message.GetSize(), 0x2000u);
    try {
        message.SetSize(0x2001);
        ADD_FAILURE() << "a size beyond the buffer was accepted";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_PARAM);
    }
    // The refused call must leave the earlier size in place.
    EXPECT_EQ(message.GetSize(), 0x2000u);
}

TEST(MessageObjects, VariableSizeMessageHoldsExactlyItsBytes) {
    // More than 16 bits can hold: a size cut to a WORD anywhere would come back as 70000 - 65536 =
    // 4464.
    constexpr DWORD Size = 70000;
    std::unique_ptr<SDKMsgDataVarC> message(SDKMsgDataVarC::Create(Size));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetType(), SDK_MSG_DATA);
    EXPECT_EQ(message->GetSize(), Size);
    EXPECT_EQ(message->GetCapacity(), Size);
    BYTE* data = message->GetPtr();
    for (DWORD index = 0; index < Size; ++index) {
        // Neighbouring bytes differ and the pattern repeats only every 256 bytes, so misplaced
        // data shows up. Index 37, for example, gives 259, stored as 3.
        data[index] = static_cast<BYTE>(index * 7);
    }
    MessagePointer copy(message->Copy());
    auto* copied = static_cast<SDKMsgDataBaseC*>(copy.get());
    // Must hold before the memcmp, which would otherwise read past the end of a shorter copy.
    ASSERT_EQ(copied->GetSize(), Size);
    EXPECT_EQ(std::memcmp(copied->GetPtr(), data, Size), 0);
    EXPECT_THROW(message->SetSize(Size + 1), LONG);
}

TEST(MessageObjects, SharedBufferLivesWhileAMessageRefersToIt) {
    SDKMsgSharedBufferC* shared = SDKMsgSharedBufferC::Create(64);
    ASSERT_NE(shared, nullptr);
    std::memcpy(shared->Data(), "0123456789", 10);
    // The last two arguments are offset and size: the message shows bytes 4 to 9 of the shared
    // buffer, "456789", without a buffer of its own.
    auto first = std::make_unique<SDKMsgDataC<0x1000>>(0, shared, 4, 6);
    shared->Release();  // the messages hold it from here on
    // The creator's reference and the message's made two; the release above leaves one. From here
    // the plain pointer is usable only while a message is alive.
    EXPECT_EQ(shared->References(), 1);
    EXPECT_EQ(std::memcmp(first->GetPtr(), "456789", 6), 0);
    // The capacity counts from the offset to the end of the buffer: 64 - 4 = 60.
    EXPECT_EQ(first->GetCapacity(), 60u);
    MessagePointer copy(first->Copy());
    EXPECT_EQ(shared->References(), 2);
    // Drops the count from two to one, so the reads below work only because the copy took its own
    // reference.
    first.reset();
    auto* copied = static_cast<SDKMsgDataBaseC*>(copy.get());
    EXPECT_EQ(copied->GetSharedBuffer(), shared);
    EXPECT_EQ(copied->GetOffset(), 4);
    EXPECT_EQ(std::memcmp(copied->GetPtr(), "456789", 6), 0);
    // The last reference goes with the copy; AddressSanitizer reports a leak otherwise.
}

}  // namespace
