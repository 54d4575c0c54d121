// A driver's side for the virtual scanner's tests: call-backs that record every command passed
// back (kind, command bytes, length, the data as they arrived) and answer with a scripted
// result, filling read buffers with a scripted byte; an error-notify call-back that records its
// codes; and the record that hands them over.
#pragma once

#include <cstring>
#include <vector>

#include "QorVSTarsin.h"

namespace qorvs_test {

struct HostCall {
    char kind;  // 'W' write, 'R' read, 'N' no data
    std::vector<BYTE> command;
    DWORD length = 0;
    std::vector<BYTE> dataSeen;  // a read's buffer as the host got it (markers included)
};

class RecordingHost {
public:
    std::vector<HostCall> calls;
    std::vector<int> notified;
    std::vector<int> results;  // answers in order; 0 once they run out
    int fill = -1;             // when >= 0, reads are filled with it

    VSInformation Record(DWORD maximumTransfer = 65536) {
        VSInformation information{};
        information.ExecWriteCallback = &Write;
        information.ExecReadCallback = &Read;
        information.ExecNoneCallback = &None;
        information.pContext = this;
        information.dwMaximumTransfer = maximumTransfer;
        information.dwSize = sizeof(VSInformation);
        return information;
    }

    static int WINAPI Notify(int code, void* context) {
        static_cast<RecordingHost*>(context)->notified.push_back(code);
        return code;
    }

private:
    int Next() {
        if (calls.size() <= results.size())
            return results[calls.size() - 1];
        return 0;
    }
    static std::vector<BYTE> Command(const BYTE* block, std::size_t length) {
        return std::vector<BYTE>(block, block + length);
    }
    static int WINAPI Write(BYTE* block, BYTE* data, DWORD length, void* context) {
        auto* host = static_cast<RecordingHost*>(context);
        host->calls.push_back(
            {'W', Command(block, 10), length, std::vector<BYTE>(data, data + length)});
        return host->Next();
    }
    static int WINAPI Read(BYTE* block, BYTE* data, DWORD length, void* context) {
        auto* host = static_cast<RecordingHost*>(context);
        host->calls.push_back(
            {'R', Command(block, 10), length, std::vector<BYTE>(data, data + length)});
        if (host->fill >= 0)
            std::memset(data, host->fill, length);
        return host->Next();
    }
    static int WINAPI None(BYTE* block, DWORD length, void* context) {
        auto* host = static_cast<RecordingHost*>(context);
        host->calls.push_back({'N', Command(block, length), length, {}});
        return host->Next();
    }
};

}  // namespace qorvs_test
