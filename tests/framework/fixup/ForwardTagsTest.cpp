// The image tags forwarded with every page: their order, the optional ones, the turned page,
// the back side's orientation, the private control tags, and a driver without FillOrder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixup/ForwardTags.h"
#include "IsisDefinitions.h"

namespace {

// The tag numbers in order, rationals marked "r".
std::string Order(const std::vector<ForwardTagsMessage>& messages) {
    // Tags are joined by single spaces, with no space before the first, so a whole run compares as
    // one literal such as "277 258 282r". A missing, extra, doubled or moved tag then fails the
    // comparison.
    std::string text;
    for (const auto& message : messages) {
        text +=
            (text.empty() ? "" : " ") + std::to_string(message.tag) + (message.rational ? "r" : "");
    }
    return text;
}

// Returns the value of the first message with this tag. An absent tag records a test failure and
// gives -1, so a caller must expect the tag to be there; the checks after it still run.
LONG ValueOf(const std::vector<ForwardTagsMessage>& messages, WORD tag) {
    for (const auto& message : messages) {
        if (message.tag == tag) {
            return message.value;
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return -1;
}

// The common starting page of these tests, which then change single fields. Width and length
// differ, and so do the two resolutions, so that an exchange of either pair shows in the values.
ForwardTagsPage GreyPage() {
    ForwardTagsPage page;
    page.samplesPerPixel = 1;
    page.bitsPerSample = 8;
    page.photometric = 1;
    page.fillOrder = 1;
    page.width = 1700;
    page.length = 2200;
    page.xResolution = {200, 1};
    page.yResolution = {100, 1};
    page.lineAlignment = 4;
    return page;
}

TEST(ForwardTags, OrderOfAFullPage) {
    ForwardTagsPage page = GreyPage();
    page.samplesPerPixel = 3;
    page.photometric = 2;
    // The two compression fields get different values to show which one tag 259 carries: 6 is
    // expected below, the value of compression.
    page.userCompression = 1;
    page.compression = 6;
    // Zero counts as a value here: 292 is expected in the list, while the next test leaves the
    // field alone and expects no 292.
    page.tag292 = 0;
    page.planarConfiguration = 5000;
    page.orientationSupported = true;
    page.rotationMode = 1;
    page.totalOrientation = 3;
    page.forwardJpegFix = true;
    std::vector<ForwardTagsMessage> messages;
    ForwardTagsFor(page, messages);
    EXPECT_EQ(Order(messages),
              "277 258 30788 259 292 262 284 266 41055 274 256 257 282r 283r 4159 30779 30787");
    EXPECT_EQ(ValueOf(messages, 259), 6);
    EXPECT_EQ(ValueOf(messages, 41055), 4);
    EXPECT_EQ(ValueOf(messages, 274), 3);
}

TEST(ForwardTags, OptionalTagsStayOut) {
    ForwardTagsPage page = GreyPage();
    page.planarConfiguration = 1;  // a one-sample page never gets 284
    std::vector<ForwardTagsMessage> messages;
    ForwardTagsFor(page, messages);
    EXPECT_EQ(Order(messages), "277 258 259 262 266 41055 256 257 282r 283r 4159 30779");
}

TEST(ForwardTags, OrientationAndTurnedPages) {
    // With rotation mode 1 the orientation travels as tag 274, except for orientation 1. With mode
    // 0 no 274 is sent, and orientation 4 exchanges the sizes and resolutions instead: 1700 x 2200
    // at 200 by 100 becomes 2200 x 1700 at 100 by 200.
    const struct {
        const char* name;
        LONG rotationMode, deviceWindowMode, orientation;
        bool back;
        std::optional<LONG> sentOrientation;
        bool turned;
    } cases[] = {
        {"rotation 1, orientation 1: nothing", 1, 0, 1, false, std::nullopt, false},
        {"rotation 1, front keeps 2", 1, 0, 2, false, 2, false},
        {"rotation 1, back sends 2 as 4", 1, 0, 2, true, 4, false},
        {"rotation 1, back sends 4 as 2", 1, 0, 4, true, 2, false},
        {"rotation 0, orientation 4 turns", 0, 0, 4, false, std::nullopt, true},
        {"rotation 0, orientation 3 does not turn", 0, 0, 3, false, std::nullopt, false},
        {"device window mode 1 never turns", 0, 1, 2, false, std::nullopt, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ForwardTagsPage page = GreyPage();
        page.orientationSupported = true;
        page.rotationMode = test.rotationMode;
        page.deviceWindowMode = test.deviceWindowMode;
        page.totalOrientation = test.orientation;
        // Duplex is on in every row, so only the front flag decides whether 2 and 4 change places.
        page.duplex = true;
        page.front = !test.back;
        std::vector<ForwardTagsMessage> messages;
        ForwardTagsFor(page, messages);
        // Presence is looked up in the text because ValueOf would report an absent tag as a
        // failure. No other tag number expected here contains the digits 274.
        const bool hasOrientation = Order(messages).find("274") != std::string::npos;
        EXPECT_EQ(hasOrientation, test.sentOrientation.has_value());
        if (test.sentOrientation) {
            EXPECT_EQ(ValueOf(messages, 274), *test.sentOrientation);
        }
        EXPECT_EQ(ValueOf(messages, 256), test.turned ? 2200 : 1700);
        EXPECT_EQ(ValueOf(messages, 257), test.turned ? 1700 : 2200);
        EXPECT_EQ(ValueOf(messages, 282), test.turned ? 100 : 200);
        EXPECT_EQ(ValueOf(messages, 283), test.turned ? 200 : 100);
    }
}

TEST(ForwardTags, ControlTagsForPaletteAndFourBitGrey) {
    // Tag 4159 is nonzero only for palette pages of 4 or 8 bits, and 30779 only for forced 4-bit
    // grey. Both are sent in every row, with 0 where they don't apply. Row three shows that the
    // forced flag has no effect on a palette page.
    const struct {
        LONG bits, photometric;
        std::optional<LONG> method;
        bool grey4Forced;
        LONG colorReduct, eightToFour;
    } cases[] = {
        {4, 1, std::nullopt, true, 0, 1},  // 4-bit grey forced through 8 bits
        {4, 1, std::nullopt, false, 0, 0},
        {4, 3, std::nullopt, true, 3, 0},  // palette: the default method
        {8, 3, 5, false, 5, 0},            // palette: the tag's method
        {1, 3, 5, false, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.bits << " bits, photometric " << test.photometric);
        ForwardTagsPage page = GreyPage();
        page.bitsPerSample = test.bits;
        page.photometric = test.photometric;
        page.colorReductMethod = test.method;
        page.grey4Forced = test.grey4Forced;
        std::vector<ForwardTagsMessage> messages;
        ForwardTagsFor(page, messages);
        EXPECT_EQ(ValueOf(messages, 4159), test.colorReduct);
        EXPECT_EQ(ValueOf(messages, 30779), test.eightToFour);
    }
}

TEST(ForwardTags, MissingFillOrderStopsAfterTheTagsBeforeIt) {
    ForwardTagsPage page = GreyPage();
    // Fill order is the one field emptied here. Its tag 266 follows 262 in the order, so the four
    // tags before it are already in the vector when the error is thrown.
    page.fillOrder.reset();
    std::vector<ForwardTagsMessage> messages;
    try {
        ForwardTagsFor(page, messages);
        // This records the failure without leaving the test, so the order check at the end still
        // runs.
        ADD_FAILURE() << "no error";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_NOTAG);
    }
    EXPECT_EQ(Order(messages), "277 258 259 262");
}

}  // namespace
