// A driver's side that also plays the scanner, for the scan layer's tests: the call-backs answer
// the information page 0xF0 (a maximum window 10224 units wide at 1200 dpi), the service block
// and the size results with zeros, and image reads from a list of rendered pages: each read
// delivers the next bytes of the current page; the read that finds its page short reports the
// residue through the virtual scanner's SetSenseData (ILI set) and answers check condition, which
// ends the page, as the driver's own SCSI path does. Helpers build the command blocks and
// parameter data the tests send.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "QorVSTarsin.h"

namespace qorvs_test {

class ScannerHost {
public:
    // Hands sense data to the scanner side of the virtual scanner (its SetSenseData).
    std::function<bool(const BYTE*, DWORD)> setSense;
    std::deque<std::vector<BYTE>> pages;  // front, back, front, ... as the reader asks
    int imageReads = 0;
    std::vector<DWORD> imageReadLengths;  // the length of every image read, in order
    int writes = 0;
    int pagesStarted = 0;
    std::vector<int> notified;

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
        static_cast<ScannerHost*>(context)->notified.push_back(code);
        return code;
    }

private:
    static int WINAPI Write(BYTE*, BYTE*, DWORD, void* context) {
        ++static_cast<ScannerHost*>(context)->writes;
        return 0;
    }
    static int WINAPI None(BYTE*, DWORD, void*) { return 0; }
    static int WINAPI Read(BYTE* block, BYTE* data, DWORD length, void* context) {
        auto* host = static_cast<ScannerHost*>(context);
        std::memset(data, 0, length);
        if (block[0] == 0x12) {
            // Page 0xF0: basic resolutions 1200, maximum window 10224 x 16800 units.
            if (length >= 28) {
                data[5] = 0x04;
                data[6] = 0xB0;
                data[7] = 0x04;
                data[8] = 0xB0;
                const DWORD width = 10224;
                const DWORD lengthUnits = 16800;
                for (int i = 0; i < 4; ++i) {
                    data[20 + i] = static_cast<BYTE>(width >> (24 - 8 * i));
                    data[24 + i] = static_cast<BYTE>(lengthUnits >> (24 - 8 * i));
                }
            }
            return 0;
        }
        if (block[0] != 0x28 || block[2] != 0x00)
            return 0;
        std::lock_guard lock(host->lock_);
        ++host->imageReads;
        host->imageReadLengths.push_back(length);
        if (host->pages.empty())
            return host->NoPaper();
        std::vector<BYTE>& page = host->pages.front();
        if (host->offset_ == 0)
            ++host->pagesStarted;
        const std::size_t served = std::min<std::size_t>(page.size() - host->offset_, length);
        std::memcpy(data, page.data() + host->offset_, served);
        host->offset_ += served;
        if (served == length)
            return 0;  // a page that ends exactly here ends at the next read
        host->pages.pop_front();
        host->offset_ = 0;
        return host->Short(static_cast<DWORD>(length - served));
    }
    // Medium not present: 3/3A/00.
    int NoPaper() {
        BYTE sense[18] = {0xF0, 0, 0x03, 0, 0, 0, 0, 10};
        sense[12] = 0x3A;
        setSense(sense, sizeof sense);
        return VS_RESULT_CHECK_CONDITION;
    }
    int Short(DWORD residue) {
        BYTE sense[18] = {0xF0, 0, 0x20, 0, 0, 0, 0, 10};
        sense[3] = static_cast<BYTE>(residue >> 24);
        sense[4] = static_cast<BYTE>(residue >> 16);
        sense[5] = static_cast<BYTE>(residue >> 8);
        sense[6] = static_cast<BYTE>(residue);
        setSense(sense, sizeof sense);
        return VS_RESULT_CHECK_CONDITION;
    }

    std::mutex lock_;
    std::size_t offset_ = 0;
};

// SET WINDOW parameter data: an 8-byte header, then the window.
struct Window {
    BYTE identifier = 0;
    WORD xResolution = 150;
    WORD yResolution = 150;
    DWORD x = 0;
    DWORD y = 0;
    DWORD width = 10224;
    DWORD length = 400;
    BYTE brightness = 0;
    BYTE contrast = 0;
    BYTE composition = 2;  // 0 bi-level, 2 grey, 5 colour
    BYTE bits = 8;
    bool customGamma = false;

    std::vector<BYTE> Bytes() const {
        std::vector<BYTE> data(52, 0);
        data[7] = 44;
        data[8] = identifier;
        auto word = [&data](int at, DWORD value) {
            data[at] = static_cast<BYTE>(value >> 8);
            data[at + 1] = static_cast<BYTE>(value);
        };
        auto dword = [&data](int at, DWORD value) {
            for (int i = 0; i < 4; ++i)
                data[at + i] = static_cast<BYTE>(value >> (24 - 8 * i));
        };
        word(10, xResolution);
        word(12, yResolution);
        dword(14, x);
        dword(18, y);
        dword(22, width);
        dword(26, length);
        data[30] = brightness;
        data[32] = contrast;
        data[33] = composition;
        data[34] = bits;
        if (customGamma)
            data[50] = 0x08;
        return data;
    }
};

// DEFINE SCAN MODE page 0x32 parameter data.
inline std::vector<BYTE> Page32(BYTE scanSide, bool batch, WORD limit, bool platen = false,
                                bool autoSize = false, bool renewal = false) {
    std::vector<BYTE> data(24, 0);
    data[4] = static_cast<BYTE>(0x32 | (renewal ? 0x80 : 0));
    data[5] = 18;
    data[6] = scanSide;
    data[10] = static_cast<BYTE>((batch ? 0x40 : 0) | (autoSize ? 0x20 : 0) | (platen ? 0x10 : 0));
    data[12] = static_cast<BYTE>(limit >> 8);
    data[13] = static_cast<BYTE>(limit);
    return data;
}

// DEFINE SCAN MODE page 0x36 (edge level, drop-out colours) and 0x30 (ReSampling).
inline std::vector<BYTE> Page36(BYTE edge, BYTE frontDropOut, BYTE backDropOut = 0) {
    std::vector<BYTE> data(24, 0);
    data[4] = 0x36;
    data[5] = 18;
    data[7] = edge;
    data[11] = frontDropOut;
    data[12] = backDropOut;
    return data;
}

inline std::vector<BYTE> Page30(bool resampling) {
    std::vector<BYTE> data(24, 0);
    data[4] = 0x30;
    data[5] = 18;
    data[9] = resampling ? 0x08 : 0;
    return data;
}

inline std::vector<BYTE> ReadCommand(BYTE dataType, DWORD length, BYTE qualifier = 0) {
    return {0x28,
            0,
            dataType,
            0,
            0,
            qualifier,
            static_cast<BYTE>(length >> 16),
            static_cast<BYTE>(length >> 8),
            static_cast<BYTE>(length),
            0};
}

inline const std::vector<BYTE> kSetWindow = {0x24, 0, 0, 0, 0, 0, 0, 0, 52, 0};
inline const std::vector<BYTE> kDefineScanMode = {0xD6, 0x10, 0, 0, 24, 0};
inline const std::vector<BYTE> kScan = {0x1B, 0, 0, 0, 2, 0};

}  // namespace qorvs_test
