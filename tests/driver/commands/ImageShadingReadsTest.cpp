// The image and shading reads: one-bit data inverted, the markers left where nothing arrived,
// lengths refused before anything is written, the simulated device's page (fill and JPEG data,
// never past the data's end; a short page gives -4700 and the residual count; the virtual
// scanner's failing answer does not cut it; made afresh from the window's lines), and the shading
// read's command by kind and resolution, with a failed read answering null.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DeviceCommandTestSupport.h"
#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "commands/ScannerInformation.h"
#include "messages/SDKMsgDataC.h"

namespace {

using tovex::test::ScriptedReply;

class ImageShadingReads : public DeviceCommandTest {};

TEST_F(ImageShadingReads, OneBitDataIsReturnedInverted) {
    StartOnDevice();
    commands->m_Commands.m_lLastWindowBitsPerPixel = 1;
    ScriptedReply reply;
    reply.data = Bytes("00 FF 00 FF 00 FF 00 FF");
    device->Queue(reply);
    BYTE buffer[8] = {};
    LONG error = 0;
    EXPECT_EQ(commands->ReadImage(buffer, sizeof buffer, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 8), Bytes("FF 00 FF 00 FF 00 FF 00"));
    EXPECT_EQ(Sent().back().cdb, Bytes("28 00 00 00 00 00 00 00 08 00"));
}

TEST_F(ImageShadingReads, AFailingReadKeepsItsMarkers) {
    StartOnDevice();
    for (LONG bits : {8, 1}) {
        commands->m_Commands.m_lLastWindowBitsPerPixel = bits;
        // The command fails and its data never arrives: the buffer is what the read left.
        ScriptedReply failed;
        failed.status = 4;
        failed.returned = 68;  // a short reply: nothing is copied back
        device->Queue(failed);
        ScriptedReply noDevice;
        noDevice.status = 0x82;
        device->Queue(noDevice);
        std::vector<BYTE> buffer(1024, 0x11);
        LONG error = 0;
        EXPECT_EQ(commands->ReadImage(buffer.data(), 1024, &error), 1);
        EXPECT_EQ(error, -4560);
        const BYTE marker = bits == 1 ? 0x95 : 0x6A;
        const BYTE other = bits == 1 ? 0xEE : 0x11;
        EXPECT_EQ(buffer[0], marker);
        EXPECT_EQ(buffer[1023], marker);
        EXPECT_EQ(buffer[256], marker);
        EXPECT_EQ(buffer[768], other);  // not below 1024 - 256
        EXPECT_EQ(buffer[1], other);
    }
}

TEST_F(ImageShadingReads, LengthsWithoutBytesAreRefusedBeforeAnythingIsWritten) {
    StartOnDevice();
    BYTE buffer[4] = {1, 2, 3, 4};
    LONG error = 0;
    EXPECT_EQ(commands->ReadImage(buffer + 1, 0, &error), 1);
    EXPECT_EQ(error, PIX_ERR_PARAM);
    EXPECT_EQ(commands->ReadImage(buffer + 1, -5, &error), 1);
    EXPECT_EQ(commands->ReadImage(nullptr, 4, &error), 1);
    EXPECT_EQ(error, PIX_ERR_NOMEM);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), Bytes("01 02 03 04"));
    std::unique_ptr<SDKMsgDataVarC> message(SDKMsgDataVarC::Create(16));
    ASSERT_TRUE(message);
    EXPECT_EQ(commands->ReadImageToMessage(message.get(), 17, &error), 1);
    EXPECT_EQ(error, PIX_ERR_PARAM);
    EXPECT_EQ(commands->ReadImageToMessage(nullptr, 4, &error), 1);
    EXPECT_EQ(error, PIX_ERR_NOMEM);
    EXPECT_TRUE(Sent().empty());
    ScriptedReply reply;
    reply.data = Bytes("01 02 03 04 05 06 07 08");
    device->Queue(reply);
    EXPECT_EQ(commands->ReadImageToMessage(message.get(), 8, &error), 0);
    EXPECT_EQ(message->GetSize(), 8u);
    EXPECT_EQ(message->GetPtr()[7], 8);
}

TEST_F(ImageShadingReads, TheSimulatedDeviceDeliversItsPageAndNoMore) {
    UseConnection("None");
    Start();
    ASSERT_TRUE(driver->IsSimulated());
    driver->m_Commands.m_SimulatedPage.dwTotalBytes = 1000;
    std::vector<BYTE> buffer(4096, 0x33);
    LONG error = 0;
    EXPECT_EQ(driver->ReadImage(buffer.data(), 4096, &error), 1);
    EXPECT_EQ(error, -4700);
    EXPECT_EQ(driver->m_Commands.m_lResidualByteCount, 3096);
    EXPECT_EQ(buffer[0], 0x80);
    EXPECT_EQ(buffer[999], 0x80);
    EXPECT_NE(buffer[1000], 0x80);
    // A JPEG page: its data, and the fill where the data ends before the page.
    driver->m_Commands.m_SimulatedPage = {};
    driver->m_Commands.m_SimulatedPage.dwTotalBytes = 10;
    driver->m_Commands.m_SimulatedPage.lImageKind = 6;
    driver->m_Commands.m_SimulatedPage.JpegData = Bytes("FF D8 FF E0");
    driver->m_Commands.m_lLastWindowCompressionType = 0x80;
    EXPECT_EQ(driver->ReadImage(buffer.data(), 8, &error), 0);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 8),
              Bytes("FF D8 FF E0 80 80 80 80"));
    EXPECT_EQ(driver->m_Commands.m_SimulatedPage.dwDeliveredBytes, 8u);
}

// The virtual scanner answers the simulated device's reads from a page of its own, which ends
// where the driver's window does not: its failure does not cut the simulated page.
class VirtualPageEndDriver : public TestMakerDriver {
public:
    VirtualPageEndDriver() : TestMakerDriver(TestModel()) {}
    void ExecuteRead(SDKCmdC*, void*, LONG) override { throw static_cast<LONG>(-4999); }
};

TEST_F(ImageShadingReads, OnTheSimulatedDeviceAFailingAnswerLeavesThePagesData) {
    UseConnection("None");
    auto built = std::make_unique<VirtualPageEndDriver>();
    built->ApplicationOpen();
    built->ApplicationStart();
    ASSERT_TRUE(built->IsSimulated());
    built->m_Commands.m_SimulatedPage.dwTotalBytes = 1500;
    std::vector<BYTE> buffer(1024, 0x33);
    LONG error = 0;
    EXPECT_EQ(built->ReadImage(buffer.data(), 1024, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.end()), std::vector<BYTE>(1024, 0x80));
    // The page's end is its own: 476 bytes, then the short transfer.
    EXPECT_EQ(built->ReadImage(buffer.data(), 1024, &error), 1);
    EXPECT_EQ(error, -4700);
    EXPECT_EQ(built->m_Commands.m_lResidualByteCount, 548);
    built->ApplicationClose();
}

// A model's line of 107 bytes and its way of reading a sheet's two sides.
class SimulatedPageDriver : public TestMakerDriver {
public:
    SimulatedPageDriver() : TestMakerDriver(TestModel()) {}
    LONG GetByteSync(LONG, BYTE, BYTE, LONG, LONG) override { return lineBytes; }
    LONG GetPageHandlingKind() override { return handlingKind; }
    LONG lineBytes = 107;
    LONG handlingKind = 4;
};

// The page start makes the simulated page afresh: the window's lines (both sides' when one
// stream carries the sheet), read from its start; a line the model cannot give is -4433.
TEST_F(ImageShadingReads, TheSimulatedPageIsTheWindowsLinesMadeAfresh) {
    UseConnection("None");
    auto built = std::make_unique<SimulatedPageDriver>();
    built->ApplicationOpen();
    built->ApplicationStart();
    ASSERT_TRUE(built->IsSimulated());
    const LONG length = built->TagGetLongNE(IsisTag::ImageLength, 0, 0);
    ASSERT_GT(length, 0);
    struct Case {
        const char* name;
        LONG lineBytes;
        LONG handlingKind;
        bool backSide;
        LONG error;
        DWORD total;
    };
    const Case cases[] = {
        {"one side", 107, 4, false, 0, 107u * static_cast<DWORD>(length)},
        {"each side read alone", 107, 4, true, 0, 107u * static_cast<DWORD>(length)},
        {"both sides in one stream", 107, 1, true, 0, 214u * static_cast<DWORD>(length)},
        {"no line", 0, 4, false, PIX_ERR_SOFTWARE, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        built->lineBytes = test.lineBytes;
        built->handlingKind = test.handlingKind;
        built->SetPageSides(true, test.backSide);
        built->m_Commands.m_SimulatedPage = {};
        built->m_Commands.m_SimulatedPage.dwTotalBytes = 5;
        built->m_Commands.m_SimulatedPage.dwDeliveredBytes = 3;
        LONG thrown = 0;
        try {
            built->ReleaseSimulationImage();
        } catch (LONG code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, test.error);
        if (test.error == 0) {
            EXPECT_EQ(built->m_Commands.m_SimulatedPage.dwTotalBytes, test.total);
            EXPECT_EQ(built->m_Commands.m_SimulatedPage.dwDeliveredBytes, 0u);
            EXPECT_EQ(built->m_Commands.m_SimulatedPage.lImageKind, 1);
        }
    }
    built->ApplicationClose();
}

TEST_F(ImageShadingReads, TheShadingReadAsksByKindAndResolution) {
    StartOnDevice();
    ScriptedReply page;
    page.data = Bytes(
        "06 F0 00 00 19 02 58 02 58 21 04 B0 04 B0 00 32 00 32 01 2C "
        "00 00 13 EA 00 00 20 D0 10 03");  // WindowWidth 5098
    device->Queue(page);
    commands->Inquiry(nullptr, false);
    ScriptedReply shading;
    shading.data.assign(5100, 0x44);
    device->Queue(shading);
    std::unique_ptr<BYTE[]> data(commands->ShadingReadKind(3, 300, 1));
    ASSERT_TRUE(data);
    EXPECT_EQ(data[5099], 0x44);
    // The answer is a shading array of 5100 16-bit entries; what was not read is 0.
    EXPECT_EQ(data[5100], 0);
    EXPECT_EQ(data[10199], 0);
    EXPECT_EQ(Sent().back().cdb, Bytes("28 00 91 00 0A 1E 00 13 EC 00"));
    EXPECT_EQ(Sent().back().dataLength, 5100u);
    // Kind 100 keeps the type code's default; an unknown kind reads 0x90.
    std::unique_ptr<BYTE[]>(commands->ShadingReadKind(100, 200, 1));
    EXPECT_EQ(Sent().back().cdb, Bytes("28 00 90 00 00 14 00 13 EC 00"));
    TraceOn();
    QueueCheckCondition(2, 0x0401);
    EXPECT_EQ(commands->ShadingReadKind(1, 600, 1), nullptr);
    EXPECT_EQ(LogLinesWith("SCSICmd(1103) : delete pbShadingDataTempAddress 0x").size(), 1u);
}

}  // namespace
