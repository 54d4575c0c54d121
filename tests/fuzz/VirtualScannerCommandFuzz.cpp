// Fuzz target: commands into the virtual scanner (the scan layer over the command layer) with a
// recording host behind it. The input is one or more records (at most eight, run on the same
// object, so that windows, units, scan-mode pages and gamma tables reach SCAN, the converter and
// the raster sizes): the kind (read, write, no data, or scanner-side sense data), the no-host
// flag, the host's answer, the data length, a 16-byte command block and the data. Nothing may
// be written outside the buffers given (they are exactly as long as stated), every result must
// be one of 0, -1, -4996 ... -4999, the command lock must be free afterwards and the next
// command must run; the object then stops whatever batch runs.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzMachine.h"
#include "scan/CQorVSScan.h"

namespace {

class FuzzScan : public CQorVSScan {
public:
    explicit FuzzScan(int noHost) { SetNoHost(noHost); }
};

constexpr int kMaximumRecords = 8;

struct Host {
    int answer = 0;
};

int WINAPI Write(BYTE* block, BYTE* data, DWORD length, void* context) {
    volatile BYTE sink = block[9];
    for (DWORD i = 0; i < length; ++i)
        sink = static_cast<BYTE>(sink ^ data[i]);
    (void)sink;
    return static_cast<Host*>(context)->answer;
}

int WINAPI Read(BYTE* block, BYTE* data, DWORD length, void* context) {
    volatile BYTE sink = block[9];
    (void)sink;
    std::memset(data, 0x5A, length);
    return static_cast<Host*>(context)->answer;
}

int WINAPI None(BYTE* block, DWORD length, void* context) {
    volatile BYTE sink = 0;
    for (DWORD i = 0; i < length && i < 16; ++i)
        sink = static_cast<BYTE>(sink ^ block[i]);
    (void)sink;
    return static_cast<Host*>(context)->answer;
}

bool Allowed(int result) {
    return result == 0 || result == -1 || (result <= -4996 && result >= -4999);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static tovex::fuzz::FuzzMachine machine;
    if (size < 5 + 16)
        return 0;
    Host host;
    FuzzScan scan(input[1] & 1);
    VSInformation record{};
    record.ExecWriteCallback = &Write;
    record.ExecReadCallback = &Read;
    record.ExecNoneCallback = &None;
    record.pContext = &host;
    record.dwMaximumTransfer = 1000;
    if (!scan.SetDriverInformation(&record) || !scan.Init())
        std::abort();
    for (int records = 0; records < kMaximumRecords && size >= 5 + 16; ++records) {
        const int kind = input[0] % 4;
        host.answer = (input[2] & 1) ? -4999 : 0;
        const DWORD length = std::min<DWORD>(input[3] | (DWORD{input[4]} << 8), 4096);
        std::vector<BYTE> command(input + 5, input + 5 + 16);
        const std::size_t available = size - 21;
        std::vector<BYTE> data(std::min<std::size_t>(length, available));
        if (!data.empty())
            std::memcpy(data.data(), input + 21, data.size());
        BYTE* dataPointer = data.empty() ? nullptr : data.data();
        const auto dataLength = static_cast<DWORD>(data.size());
        int result = 0;
        switch (kind) {
            case 0:
                result = scan.ExecRead(command.data(), dataPointer, dataLength);
                break;
            case 1:
                result = scan.ExecWrite(command.data(), dataPointer, dataLength);
                break;
            case 2:
                result = scan.ExecNone(command.data(), input[5 + 15] % 17);
                break;
            default:
                scan.SetSenseData(dataPointer, dataLength);
                result = scan.ReadImageFromHost(scan.Sense(CQorVirtualScan::DRIVER));
                break;
        }
        if (!Allowed(result) || !scan.IsCommandLockFree())
            std::abort();
        input += 21 + data.size();
        size -= 21 + data.size();
    }
    BYTE testUnitReady[6] = {};
    host.answer = 0;
    const int next = scan.ExecNone(testUnitReady, sizeof testUnitReady);
    if (next != 0 && next != -1)
        std::abort();
    return 0;
}
