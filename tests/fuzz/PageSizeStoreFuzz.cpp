// Fuzz target: the page-size store of any content, read by the maker's driver. The input plants
// subkeys under the driver's PageSize key: a line "[name]" starts a subkey (the name as given,
// 1 .. 255 characters), and the lines after it are its values, "name=d:number" (REG_DWORD),
// "name=s:text" (REG_SZ, with its terminator), "name=r:text" (REG_SZ, exactly the characters)
// or "name=b:bytes" (REG_BINARY). The driver (started once on the machine of the target, model
// "Test Scanner" without a scanner, with this model's page sizes) then writes its built-in
// sizes and reads the list back, as its first request after a start does. The list offered
// holds no entry of width or length 0 and no name outside 1 .. 255 characters or with a
// backslash, and every built-in size is offered. Deleting the first custom size offered keeps
// the same rules.
#include <windows.h>

#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "StartedMakerDriver.h"
#include "settings/pagesizes/PageSizeStore.h"

namespace {

using tovex::fuzz::FuzzMakerDriver;

LONG_PTR Text(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

FuzzMakerDriver& Driver() {
    static const SDKCapabilityPair table[] = {
        {-1, 150},
        {11100, 0xDCBD},
        {1000, 1},
        {1100, 1},
        {1105, 0x80},
        {1200, 1},
        {1205, 0x80},
        {5000, 0},
        {5001, 50},
        {5002, 600},
        {5003, 1},
        {5004, 300},
        {3000 | SDKCapabilityTextKeyBit, Text("Letter - 8.5 x 11 in,8.5in, 11in")},
        {3001 | SDKCapabilityTextKeyBit, Text("A4 - 210 x 297 mm,21.0cm,29.7cm")},
        {3002 | SDKCapabilityTextKeyBit, Text("A5 - 148 x 210 mm,14.8cm,21.0cm")},
        {3003 | SDKCapabilityTextKeyBit, Text("Legal - 8.5 x 14 in,8.5in,14in")},
        {3004 | SDKCapabilityTextKeyBit, Text("Letter - 8.5 x 11 in,8.5in,11in")},
        {3102 | SDKCapabilityTextKeyBit, Text("21.6cm")},
        {3103, 10200},
        {3106 | SDKCapabilityTextKeyBit, Text("14in")},
        {3107, 16800},
        {0, 0}};
    return tovex::fuzz::StartedMakerDriver(table);
}

struct Value {
    std::string name;
    DWORD type = 0;
    std::string data;
};

struct Subkey {
    std::string name;
    std::vector<Value> values;
};

std::vector<Subkey> ParseInput(std::string_view input) {
    std::vector<Subkey> subkeys;
    while (!input.empty()) {
        const size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (line.size() >= 3 && line.front() == '[' && line.back() == ']') {
            const std::string name(line.substr(1, line.size() - 2));
            if (name.size() <= PageSizes::MaxNameLength && name.find('\0') == std::string::npos &&
                name.find('\\') == std::string::npos) {
                subkeys.push_back({name, {}});
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (subkeys.empty() || equals == std::string_view::npos || equals == 0 ||
            equals + 2 >= line.size() || line[equals + 2] != ':') {
            continue;
        }
        Value value;
        value.name = std::string(line.substr(0, equals));
        const std::string data(line.substr(equals + 3));
        switch (line[equals + 1]) {
            case 'd': {
                const DWORD number = static_cast<DWORD>(std::strtoul(data.c_str(), nullptr, 0));
                value.type = REG_DWORD;
                value.data.assign(reinterpret_cast<const char*>(&number), sizeof number);
                break;
            }
            case 's':
                value.type = REG_SZ;
                value.data = data + '\0';
                break;
            case 'r':
                value.type = REG_SZ;
                value.data = data;
                break;
            case 'b':
                value.type = REG_BINARY;
                value.data = data;
                break;
            default:
                continue;
        }
        subkeys.back().values.push_back(value);
    }
    return subkeys;
}

[[noreturn]] void Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, name.c_str());
    std::abort();
}

// The rules of the list offered; the built-in names (compared as the registry compares them).
void CheckOffered(PageSizeC& pageSize, const std::vector<std::string>& builtIns) {
    for (LONG position = 0; position < pageSize.GetCount(); ++position) {
        const std::string name = pageSize.GetEntryName(position);
        if (name.empty() || name.size() > PageSizes::MaxNameLength ||
            name.find('\\') != std::string::npos) {
            Fail("a name outside its limits is offered", name);
        }
        if (pageSize.GetEntryWidth(position) <= SDKRatC(0) ||
            pageSize.GetEntryLength(position) <= SDKRatC(0)) {
            Fail("a size without width or length is offered", name);
        }
    }
    for (const std::string& builtIn : builtIns) {
        bool offered = false;
        for (LONG position = 0; position < pageSize.GetCount() && !offered; ++position) {
            offered = strcasecmp(pageSize.GetEntryName(position), builtIn.c_str()) == 0;
        }
        if (!offered) {
            Fail("a built-in size is not offered", builtIn);
        }
    }
}

}  // namespace

// The driver is started before the first input, so that what it keeps for its life is not
// taken for a leak of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Driver().PageSize.InitRegistryKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzMakerDriver& driver = Driver();
    PageSizeC& pageSize = driver.PageSize;
    const std::string key = pageSize.GetRegistryKeyPath();
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    for (const Subkey& subkey :
         ParseInput(std::string_view(reinterpret_cast<const char*>(data), size))) {
        HKEY written = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, (key + '\\' + subkey.name).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &written, nullptr) != ERROR_SUCCESS) {
            continue;
        }
        for (const Value& value : subkey.values) {
            RegSetValueExA(written, value.name.c_str(), 0, value.type,
                           reinterpret_cast<const BYTE*>(value.data.data()),
                           static_cast<DWORD>(value.data.size()));
        }
        RegCloseKey(written);
    }

    std::vector<std::string> builtIns;
    SDKChoicePtrC model = pageSize.SDKTagPageSizeC::GetChoice();
    for (LONG entry = 0; entry < model->GetCount(); ++entry) {
        builtIns.emplace_back(model->GetAscii(entry));
    }
    pageSize.SyncStandardPageSizes();
    pageSize.LoadPageSizeList();
    CheckOffered(pageSize, builtIns);
    for (LONG position = 0; position < pageSize.GetCount(); ++position) {
        if (pageSize.IsCustom(position)) {
            const std::string name = pageSize.GetEntryName(position);
            pageSize.DeleteCustomPageSize(name.c_str());
            CheckOffered(pageSize, builtIns);
            break;
        }
    }
    return 0;
}
