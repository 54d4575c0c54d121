// The add-on manager's state, its bar-code type table, the results of a pipe run as ISIS
// messages and the configuration of the bar-code processor, over COM.
#include "filters/CIPManager.h"

#include <algorithm>
#include <cstring>

#include "debuglog/SDKDebugLogC.h"
#include "runtime/IsisRuntime.h"
#include "filters/AddOnComponents.h"
#include "filters/FilterDriverLink.h"
#include "tags/SDKTagBaseC.h"

namespace {

// Class context "all" as the components are asked for.
constexpr DWORD AllContexts = 0x17;
// Goes out last for a bar code and for a patch code alike, with 0 as tag and value, so the tags
// sent just before it are already set when the receiver gets it.
constexpr DWORD BarcodeFoundMessage = 0x631;

// A bit of 0 marks a code the component has no type for: such a row can never pass a `bits &
// row.bit` test, so code 8 neither comes out of a mask nor adds to one.
struct TypeRow {
    LONG code;
    DWORD bit;
};

// The bar-code types in table order: the code the tags carry, the component's type bit.
constexpr TypeRow kTypes[] = {{1, 0x20},       {2, 0x100},      {3, 0x2},       {4, 0x1},
                              {8, 0},          {12, 0x8},       {13, 0x80},     {14, 0x40},
                              {15, 0x4},       {18, 0x10},      {21, 0x200},    {22, 0x400},
                              {31, 0x800},     {33, 0x400000},  {17, 0x800000}, {6, 0x1000000},
                              {34, 0x2000000}, {35, 0x4000000}, {5, 0x8000000}, {36, 0x10000000},
                              {32, 0x20000000}};
// Restricted, the list stops before this code.
constexpr LONG FirstUnrestrictedCode = 31;

// A component reference, released on every way out.
template <class Interface>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(Interface* pointer) : m_pPointer(pointer) {}
    // Each ComRef stands for exactly one reference; a copy would release the same reference twice.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (m_pPointer != nullptr) {
            m_pPointer->Release();
        }
    }
    Interface* operator->() const { return m_pPointer; }
    Interface* Get() const { return m_pPointer; }
    explicit operator bool() const { return m_pPointer != nullptr; }
    // Both out-pointers write straight over the field without releasing what it held, so pass them
    // only from a reference that is still empty.
    void** Out() { return reinterpret_cast<void**>(&m_pPointer); }
    Interface** TypedOut() { return &m_pPointer; }

private:
    Interface* m_pPointer = nullptr;
};

// A new component, or an empty reference when the class cannot be made (not registered).
template <class Interface>
void Create(REFCLSID component, REFIID interfaceId, ComRef<Interface>& reference) {
    // A failed call leaves the reference null, so callers need no HRESULT and simply test the
    // reference before use.
    if (FAILED(CoCreateInstance(component, nullptr, AllContexts, interfaceId, reference.Out()))) {
        *reference.TypedOut() = nullptr;
    }
}

// COM on this thread for the time of a call.
class ComScope {
public:
    // CoInitialize also succeeds, with S_FALSE, when the thread already has COM, and that success
    // must be balanced too. When it fails, for instance because the thread uses another threading
    // model, CoUninitialize must not be called, hence the flag.
    ComScope() : m_bInitialised(SUCCEEDED(CoInitialize(nullptr))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (m_bInitialised) {
            CoUninitialize();
        }
    }

private:
    bool m_bInitialised;
};

// A BSTR that frees itself.
class OwnedBstr {
public:
    OwnedBstr() = default;
    // The length passed leaves out the terminator, so "abc" measures as 3 and SysAllocStringLen
    // adds its own terminator after the three characters. Null and empty text both give a BSTR of
    // length 0, not a null one.
    explicit OwnedBstr(const char* text) {
        const std::string narrow = text != nullptr ? text : "";
        const int length = MultiByteToWideChar(CP_ACP, 0, narrow.data(),
                                               static_cast<int>(narrow.size()), nullptr, 0);
        m_Bstr = SysAllocStringLen(nullptr, static_cast<UINT>(std::max(length, 0)));
        if (m_Bstr != nullptr && length > 0) {
            MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), m_Bstr,
                                length);
        }
    }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    ~OwnedBstr() { SysFreeString(m_Bstr); }
    // For a component to fill in. The old value is overwritten and not freed, so use it once, on
    // an empty object.
    BSTR* Out() { return &m_Bstr; }
    BSTR Get() const { return m_Bstr; }
    // Converts by the BSTR's stored length, not up to a zero character, so embedded zeros survive.
    // A null BSTR has length 0 and gives an empty string.
    std::string Narrow() const {
        const int characters = static_cast<int>(SysStringLen(m_Bstr));
        if (characters == 0) {
            return {};
        }
        // The first call only measures: in a multi-byte code page the byte count can exceed the
        // character count.
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, m_Bstr, characters, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
        WideCharToMultiByte(CP_ACP, 0, m_Bstr, characters, text.data(), bytes, nullptr, nullptr);
        return text;
    }

private:
    BSTR m_Bstr = nullptr;
};

// A VARIANT that clears itself.
class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&m_Variant); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    // VariantClear frees a string and releases an interface held in the variant. Whoever needs the
    // value beyond this object's life must take a copy or a reference of its own.
    ~OwnedVariant() { VariantClear(&m_Variant); }
    VARIANT* Get() { return &m_Variant; }

private:
    VARIANT m_Variant;
};

// Mode 2 picks the second component and each other value the first. Class and interface must be
// chosen from the same mode, as they are passed to Create as a pair.
REFCLSID BarcodeClassOf(LONG mode) {
    return mode == 2 ? AddOn::BarcodeClass2 : AddOn::BarcodeClass1;
}
REFIID BarcodeInterfaceOf(LONG mode) {
    return mode == 2 ? AddOn::BarcodeInterface2 : AddOn::BarcodeInterface1;
}

}  // namespace

// A virtual call from a constructor runs this class's version, so an override in a derived class
// does not see this first reset.
CIPManager::CIPManager(SDKDriverBaseC* driver) : m_pDriver(driver) {
    ModuleControl(0);
}

void CIPManager::ModuleControl(LONG operation) {
    switch (operation) {
        case 0:
            m_bModuleLoaded = false;
            m_pModuleCallback = nullptr;
            m_hModule = nullptr;
            break;
        case 2: {
            // The call-back runs before the library is freed, so code living in that library can
            // still be executed.
            if (m_pModuleCallback != nullptr) {
                m_pModuleCallback(0);
            }
            if (m_bModuleLoaded && m_hModule != nullptr) {
                FreeLibrary(m_hModule);
            }
            // Clearing the fields after the release keeps a second operation 2 from calling the
            // call-back or freeing the library again.
            ModuleControl(0);
            if (!m_bRestricted) {
                if (const auto end =
                        IsisRuntime::Entry<LONG (*)()>(IsisRuntimeOrdinal::EndAddons)) {
                    end();
                }
            }
            break;
        }
        case 1:
        case 3:
            // Beginning and ending both depend on m_bRestricted at the time of the call; changing
            // it between operations 1 and 2 would leave the pair unbalanced.
            if (!m_bRestricted) {
                if (const auto begin =
                        IsisRuntime::Entry<LONG (*)()>(IsisRuntimeOrdinal::BeginAddons)) {
                    begin();
                }
            }
            break;
        default:
            break;
    }
}

// The pointer returned leads into m_BarcodeParameters and holds only until that field changes. A
// failed query leaves the field empty, so the result is null and the next call asks the component
// again.
const char* CIPManager::GetComponentText() {
    if (m_BarcodeParameters.empty()) {
        // Declared first so that it is destroyed last: the processor must be released before COM
        // is closed on this thread. Where the caller already has COM, this only adds a balanced
        // nested initialisation.
        ComScope com;
        ComRef<AddOn::BarcodeProcessor> processor;
        Create(BarcodeClassOf(m_lMode), BarcodeInterfaceOf(m_lMode), processor);
        OwnedBstr text;
        if (processor && SUCCEEDED(processor->GetParameterText(text.Out()))) {
            m_BarcodeParameters = text.Narrow();
        }
    }
    return TextOf(m_BarcodeParameters);
}

void CIPManager::SetSettings(bool askDefaults, const char* text) {
    // Cleared up front, so when no text is given and the defaults are not wanted or cannot be had,
    // the setting ends up empty and CreateDetectionPipe leaves the patch-code processor out.
    m_PatchcodeParameters.clear();
    if (text != nullptr && text[0] != '\0') {
        m_PatchcodeParameters = text;
        return;
    }
    if (!askDefaults) {
        return;
    }
    ComRef<AddOn::Processor> processor;
    Create(AddOn::PatchcodeClass, AddOn::ProcessorInterface, processor);
    OwnedBstr defaults;
    if (processor && SUCCEEDED(processor->GetParameterText(defaults.Out()))) {
        m_PatchcodeParameters = defaults.Narrow();
    }
}

void CIPManager::SetParameters(LONG deskew, LONG fillColor, LONG direction, LONG borderRemoval,
                               LONG colorThreshold, LONG colorContrast, LONG greyThreshold,
                               LONG greyContrast) {
    m_lDeskew = deskew;
    m_lDeskewFillColor = fillColor;
    m_lDeskewDirection = direction;
    m_lBorderRemoval = borderRemoval;
    m_lColorThreshold = colorThreshold;
    m_lColorContrast = colorContrast;
    m_lGreyThreshold = greyThreshold;
    m_lGreyContrast = greyContrast;
}

void CIPManager::GetParameters(LONG* deskew, LONG* fillColor, LONG* direction, LONG* borderRemoval,
                               LONG* colorThreshold, LONG* colorContrast, LONG* greyThreshold,
                               LONG* greyContrast) const {
    // Pairs each destination with its field so that one loop can apply the null test; a caller
    // passes null for the values it does not want.
    const std::pair<LONG*, LONG> fields[] = {
        {deskew, m_lDeskew},
        {fillColor, m_lDeskewFillColor},
        {direction, m_lDeskewDirection},
        {borderRemoval, m_lBorderRemoval},
        {colorThreshold, m_lColorThreshold},
        {colorContrast, m_lColorContrast},
        {greyThreshold, m_lGreyThreshold},
        {greyContrast, m_lGreyContrast},
    };
    for (const auto& [destination, value] : fields) {
        if (destination != nullptr) {
            *destination = value;
        }
    }
}

bool CIPManager::HasOperation(LONG code) const {
    return std::find(m_Selected.begin(), m_Selected.end(), code) != m_Selected.end();
}

// Duplicates are not filtered: a code added twice takes two of the 32 places, although it sets its
// mask bit just once.
void CIPManager::AddOperation(LONG code) {
    // The list holds 32 codes; a 33rd once ran past its end.
    if (code == 8 || static_cast<LONG>(m_Selected.size()) >= MaximumOperations) {
        return;
    }
    m_Selected.push_back(code);
}

// Codes 1 and 3 give 0x20 | 0x2 = 0x22. A chosen code without a table row adds nothing, so it is
// lost on a trip through the mask.
DWORD CIPManager::GetOperationMask() const {
    DWORD mask = 0;
    for (const TypeRow& row : kTypes) {
        if (HasOperation(row.code)) {
            mask |= row.bit;
        }
    }
    return mask;
}

// Replaces the selection, in table order instead of the order chosen: 0x22 gives codes 1 and 3.
// Bits that no row carries are dropped.
void CIPManager::SetOperationsFromMask(DWORD bits) {
    ClearOperations();
    for (const TypeRow& row : kTypes) {
        if ((bits & row.bit) != 0) {
            AddOperation(row.code);
        }
    }
}

std::vector<LONG> CIPManager::GetOperationIds() const {
    std::vector<LONG> codes;
    for (const TypeRow& row : kTypes) {
        // The cut goes by position in the table, not by value: codes 17, 6 and 5 are smaller than
        // 31 but stand after it, so a restricted list lacks them too. Moving rows in kTypes
        // therefore changes what a restricted driver offers.
        if (m_bRestricted && row.code == FirstUnrestrictedCode) {
            break;
        }
        codes.push_back(row.code);
    }
    codes.push_back(0);
    return codes;
}

void CIPManager::ReadOperationsFromTag(SDKTagBaseC* tag) {
    // The flag decides whether ConfigureBarcodeProperties hands the selection to the component. A
    // null tag switches it off but leaves the selection as it was.
    m_bFromTag = tag != nullptr;
    if (tag == nullptr) {
        return;
    }
    ClearOperations();
    const LONG length = tag->GetLength();
    for (LONG element = 0; element < length; ++element) {
        const LONG code = tag->GetLong(element);
        // Zeros are the padding WriteOperationsToTag puts behind the last code, not types.
        if (code != 0 && code != 8) {
            AddOperation(code);
        }
    }
}

void CIPManager::WriteOperationsToTag(SDKTagBaseC* tag) {
    m_bFromTag = tag != nullptr;
    if (tag == nullptr) {
        return;
    }
    // Looked up before the tag is resized and overwritten. The selection never keeps code 8, so
    // the tag itself is the only place that still knows about it.
    bool holdsEight = false;
    for (LONG element = 0; element < tag->GetLength(); ++element) {
        holdsEight = holdsEight || tag->GetLong(element) == 8;
    }
    const LONG length = tag->GetDefaultLength();
    if (tag->GetLength() != length) {
        tag->SetLength(length);
    }
    std::vector<LONG> codes;
    for (const TypeRow& row : kTypes) {
        if (HasOperation(row.code)) {
            codes.push_back(row.code);
        }
    }
    // Put back behind the table codes. With a default length of 5, codes 3 and 1 chosen and an 8
    // in the old tag, the tag becomes 1, 3, 8, 0, 0.
    if (holdsEight) {
        codes.push_back(8);
    }
    // The tag's default length bounds what is written.
    for (LONG element = 0; element < length; ++element) {
        const auto index = static_cast<std::size_t>(element);
        tag->SetLong(element, index < codes.size() ? codes[index] : 0);
    }
}

void CIPManager::ReportResults(AddOn::ImageObject* image, PIXMSGFUNC sink, PIXHANDLE handle) {
    if (image == nullptr || sink == nullptr) {
        return;
    }
    ComRef<AddOn::Results> results;
    // A successful call may still yield no object, so the pointer is tested as well as the
    // HRESULT.
    if (FAILED(image->GetResults(results.TypedOut())) || !results) {
        return;
    }
    LONG count = 0;
    if (FAILED(results->GetCount(&count))) {
        return;
    }
    // The collection counts from 1. An item that cannot be read is passed over and the ones after
    // it are still reported.
    for (LONG position = 1; position <= count; ++position) {
        ComRef<AddOn::ResultItem> item;
        OwnedBstr name;
        if (FAILED(results->GetItem(position, item.TypedOut())) || !item ||
            FAILED(item->GetName(name.Out()))) {
            continue;
        }
        OwnedVariant value;
        if (FAILED(item->GetValue(value.Get()))) {
            continue;
        }
        const std::string kind = name.Narrow();
        if (kind == "Patchcode") {
            // V_BSTR may only be read once the variant is known to hold a string; the length test
            // also covers a null BSTR, so reading character 0 below is valid.
            if (V_VT(value.Get()) != VT_BSTR || SysStringLen(V_BSTR(value.Get())) == 0) {
                continue;
            }
            // Clears the four numbers a bar code reported earlier may have left in these tags,
            // since a patch code has none of its own.
            for (const LONG tag : {1731, 1732, 1734, 1733}) {
                sink(handle, PIX_TAG_SET_LONG, tag, 0);
            }
            // Only the first character decides, so a value starting with "T" is reported as code
            // 11, "PATCHT". Any other first character ends with the four tags at 0 and no found
            // message.
            const WCHAR first = V_BSTR(value.Get())[0];
            const struct {
                WCHAR character;
                LONG code;
                const char* text;
            } patches[] = {{u'2', 9, "PATCH2"}, {u'3', 10, "PATCH3"}, {u'T', 11, "PATCHT"}};
            for (const auto& patch : patches) {
                if (first == patch.character) {
                    sink(handle, PIX_TAG_SET_LONG, 1730, patch.code);
                    sink(handle, PIX_TAG_SET_ASCII, 1735, reinterpret_cast<LONG_PTR>(patch.text));
                    sink(handle, BarcodeFoundMessage, 0, 0);
                }
            }
        } else if (kind == "Barcode" && V_VT(value.Get()) == VT_UNKNOWN &&
                   V_UNKNOWN(value.Get()) != nullptr) {
            // QueryInterface adds a reference that ComRef releases; the variant keeps and releases
            // its own.
            ComRef<AddOn::BarcodeResult> barcode;
            if (SUCCEEDED(V_UNKNOWN(value.Get())
                              ->QueryInterface(AddOn::BarcodeResultInterface, barcode.Out())) &&
                barcode) {
                ReportBarcode(barcode.Get(), sink, handle);
            }
        }
    }
}

void CIPManager::ReportBarcode(AddOn::BarcodeResult* result, PIXMSGFUNC sink, PIXHANDLE handle) {
    LONG bits = 0;
    result->GetTypeBits(&bits);
    // The first matching row wins. Bits 0x102 match both code 2 (0x100) and code 3 (0x2), and code
    // 2 is reported because its row comes first. When no row matches, 1730 is not sent but the
    // rest of the result is.
    for (const TypeRow& row : kTypes) {
        if ((static_cast<DWORD>(bits) & row.bit) != 0) {
            sink(handle, PIX_TAG_SET_LONG, 1730, row.code);
            break;
        }
    }
    OwnedBstr text;
    result->GetText(text.Out());
    // The sink gets a pointer into this local string, which is gone when the method returns; a
    // receiver that keeps the text has to copy it during the call.
    const std::string decoded = text.Narrow();
    sink(handle, PIX_TAG_SET_ASCII, 1735, reinterpret_cast<LONG_PTR>(decoded.c_str()));
    // Starts at zero so that a getter that fails without writing reports 0 and not a stray value.
    // The order matters, as entry 0 goes to tag 1731 and entry 3 to 1734.
    LONG values[4] = {};
    result->GetValue1(&values[0]);
    result->GetValue2(&values[1]);
    result->GetValue3(&values[2]);
    result->GetValue4(&values[3]);
    for (LONG index = 0; index < 4; ++index) {
        sink(handle, PIX_TAG_SET_LONG, 1731 + index, values[index]);
    }
    sink(handle, BarcodeFoundMessage, 0, 0);
}

AddOn::ImagePipe* CIPManager::CreateImagePipe(bool withoutConfiguration) {
    ComRef<AddOn::ImagePipe> pipe;
    Create(AddOn::ImagePipeClass, AddOn::ImagePipeInterface, pipe);
    if (!pipe) {
        return nullptr;
    }
    // The text is set before the two processors are inserted, so that they take positions 1 and 2
    // in front of what it configures.
    if (!withoutConfiguration && !m_ParameterString.empty()) {
        OwnedBstr text(m_ParameterString.c_str());
        pipe->SetConfigurationText(text.Get());
    }
    AddDeskewAndBorderRemoval(pipe.Get());
    // The local reference is released on return, so the caller needs one of its own; without this
    // the pointer handed out could already be destroyed.
    pipe->AddRef();
    return pipe.Get();
}

void CIPManager::AddDeskewAndBorderRemoval(AddOn::ImagePipe* pipe) {
    if (pipe == nullptr) {
        return;
    }
    // Moves on only after a successful insert: if deskew is off, cannot be made or is refused,
    // border removal goes to position 1 instead of 2.
    LONG position = 1;
    if (m_lDeskew != 0) {
        ComRef<AddOn::DeskewProcessor> deskew;
        Create(AddOn::DeskewClass, AddOn::DeskewInterface, deskew);
        if (deskew) {
            // Directions 0, 1, 2 are the component's 2, 1, 3.
            const LONG directions[] = {2, 1, 3};
            deskew->SetOn(1);
            deskew->SetFillColor(m_lDeskewFillColor == 0 ? 0xFFFFFF : 0);
            // The clamp keeps the index inside the three entries: a stored direction of 7 is
            // treated as 2 and gives 3, and -1 is treated as 0 and gives 2.
            deskew->SetDirection(directions[std::clamp<LONG>(m_lDeskewDirection, 0, 2)]);
            if (SUCCEEDED(pipe->Insert(deskew.Get(), position))) {
                ++position;
            }
        }
    }
    if (m_lBorderRemoval != 0) {
        ComRef<AddOn::BorderRemovalProcessor> border;
        Create(AddOn::BorderRemovalClass, AddOn::BorderRemovalInterface, border);
        if (border) {
            border->SetColorThreshold(m_lColorThreshold);
            border->SetGreyThreshold(m_lGreyThreshold);
            border->SetColorContrast(m_lColorContrast);
            border->SetGreyContrast(m_lGreyContrast);
            border->SetSwitch(0);
            pipe->Insert(border.Get(), position);
        }
    }
}

AddOn::ImagePipe* CIPManager::CreateDetectionPipe() {
    ComRef<AddOn::ImagePipe> pipe;
    Create(AddOn::ImagePipeClass, AddOn::ImagePipeInterface, pipe);
    if (!pipe) {
        return nullptr;
    }
    // Positions start at 1, so count + 1 is the place behind the last processor. Bar codes are
    // therefore handled before patch codes. If the count cannot be read, the processor is left
    // out.
    const auto append = [&pipe](IUnknown* processor) {
        LONG count = 0;
        if (SUCCEEDED(pipe->GetCount(&count))) {
            pipe->Insert(processor, count + 1);
        }
    };
    // Called for its effect as well as its answer: it may fill m_BarcodeParameters from the
    // component's defaults, and the block below reads that field.
    if (GetComponentText() != nullptr) {
        ComRef<AddOn::BarcodeProcessor> barcode;
        Create(BarcodeClassOf(m_lMode), BarcodeInterfaceOf(m_lMode), barcode);
        if (barcode) {
            OwnedBstr text(m_BarcodeParameters.c_str());
            barcode->SetParameterText(text.Get());
            append(barcode.Get());
        }
    }
    // Unlike the bar-code text, this one is not fetched on demand; SetSettings must have stored it
    // beforehand.
    if (!m_PatchcodeParameters.empty()) {
        ComRef<AddOn::PatchcodeProcessor> patch;
        Create(AddOn::PatchcodeClass, AddOn::PatchcodeInterface, patch);
        if (patch) {
            OwnedBstr text(m_PatchcodeParameters.c_str());
            patch->SetParameterText(text.Get());
            append(patch.Get());
        }
    }
    pipe->AddRef();
    return pipe.Get();
}

CIPManager::PageRun CIPManager::RunPipeOnPage(AddOn::ImagePipe* configured, LONG_PTR container,
                                              AddOn::ImageObject** result) {
    *result = nullptr;
    if (configured == nullptr) {
        return PageRun::Skipped;
    }
    ComRef<AddOn::ImageObject> image;
    Create(AddOn::ImageObjectClass, AddOn::ImageObjectInterface, image);
    ComRef<AddOn::ImagePipe> pipe;
    Create(AddOn::ImagePipeClass, AddOn::ImagePipeInterface, pipe);
    // A component that cannot be made counts as Skipped, so the caller can tell an add-on that is
    // absent from a page that went wrong.
    if (!image || !pipe) {
        return PageRun::Skipped;
    }
    if (FAILED(image->SetPageContainer(container))) {
        return PageRun::Failed;
    }
    OwnedBstr configuration;
    // Only the text is taken over; `configured` itself never runs, so one configured pipe can
    // serve many pages. If its text cannot be read, the new pipe runs without one.
    if (SUCCEEDED(configured->GetConfigurationText(configuration.Out())) &&
        configuration.Get() != nullptr) {
        pipe->SetConfigurationText(configuration.Get());
    }
    ComRef<AddOn::ImageObject> ran;
    if (FAILED(pipe->Run(image.Get(), ran.TypedOut())) || !ran) {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "CIPManager: the image pipe failed on the page\n");
        return PageRun::Failed;
    }
    // `ran` drops its reference on return; this one goes to the caller, who must release it.
    ran->AddRef();
    *result = ran.Get();
    return PageRun::Ran;
}

AddOn::Processor* CIPManager::FindProcessor(AddOn::ImagePipe* pipe, const char* name,
                                            LONG* position) {
    if (position != nullptr) {
        *position = 0;
    }
    LONG count = 0;
    if (pipe == nullptr || name == nullptr || FAILED(pipe->GetCount(&count))) {
        return nullptr;
    }
    // Searching from the end makes the last of several equal names win: with matches at positions
    // 1 and 3, position 3 is returned. Entries that cannot be read are skipped, and names must
    // match exactly, including case.
    for (LONG index = count; index >= 1; --index) {
        ComRef<AddOn::Processor> processor;
        OwnedBstr processorName;
        if (FAILED(pipe->GetItem(index, processor.TypedOut())) || !processor ||
            FAILED(processor->GetName(processorName.Out()))) {
            continue;
        }
        if (processorName.Narrow() == name) {
            if (position != nullptr) {
                *position = index;
            }
            processor->AddRef();
            return processor.Get();
        }
    }
    return nullptr;
}

LONG CIPManager::ConfigureBarcodeProperties() {
    ComRef<AddOn::BarcodeProcessor> processor;
    Create(BarcodeClassOf(m_lMode), BarcodeInterfaceOf(m_lMode), processor);
    if (!processor) {
        return 1;
    }
    // The stored text goes in first and the type bits after it, so the selection read from a tag
    // is applied on top of the text.
    if (!m_BarcodeParameters.empty()) {
        OwnedBstr text(m_BarcodeParameters.c_str());
        processor->SetParameterText(text.Get());
    }
    if (m_bFromTag) {
        processor->SetTypeBits(static_cast<LONG>(GetOperationMask()));
    }
    ComRef<AddOn::PropertyHost> host;
    Create(AddOn::PropertyHostClass, AddOn::PropertyHostInterface, host);
    if (host) {
        host->ShowProperties(processor.Get(), static_cast<SHORT>(m_bOptionFlag));
    }
    // The component is asked again after the properties were shown, and its answer replaces the
    // selection. If the query fails without writing, bits stays 0, which empties both the
    // selection and the parameter text.
    LONG bits = 0;
    processor->GetTypeBits(&bits);
    SetOperationsFromMask(static_cast<DWORD>(bits));
    OwnedBstr text;
    if (bits != 0 && SUCCEEDED(processor->GetParameterText(text.Out()))) {
        m_BarcodeParameters = text.Narrow();
    } else {
        m_BarcodeParameters.clear();
    }
    // The result is 1 here as well as when the component could not be made, so it does not tell
    // whether anything changed.
    return 1;
}

// Without a driver, or without its module handle, the answer is false, which Configure turns into
// PIX_ERR_PARAM.
bool CIPManager::HasDialogResource(const char* name) const {
    HMODULE module = m_pDriver != nullptr ? FilterDriverLink::Instance(*m_pDriver) : nullptr;
    return module != nullptr && FindResourceA(module, name, RT_DIALOG) != nullptr;
}

LONG CIPManager::Configure(LONG kind, HWND) {
    // Locals are destroyed in reverse order: endModules runs ModuleControl(2) first and COM is
    // closed after it. This holds for the return and for both throws, so the add-ons begun here
    // are ended on each way out.
    ComScope com;
    ModuleControl(1);
    struct EndModules {
        CIPManager& manager;
        ~EndModules() { manager.ModuleControl(2); }
    } endModules{*this};
    // Handled before the dialog check, because the component shows its own properties and needs no
    // dialog from the driver library.
    if (kind == 2) {
        return ConfigureBarcodeProperties();
    }
    // The operations dialog is a resource of the driver library; this one carries none.
    if (!HasDialogResource("PIXIPDIALOG")) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "CIPManager::Configure: no PIXIPDIALOG");
        throw PIX_ERR_PARAM;
    }
    // The operations dialog itself comes with the dialogs.
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "CIPManager::Configure: the operations dialog needs a screen");
    throw PIX_ERR_SOFTWARE;
}

// The handle stored here is what the other container calls work on. Opening again overwrites it,
// so CloseAddOn has to come first or the earlier container can no longer be freed.
LONG CIPManager::OpenAddOn() {
    const auto open = IsisRuntime::Entry<LONG (*)(LONG_PTR*)>(IsisRuntimeOrdinal::NewContainer);
    return open != nullptr ? open(&m_hAddOn) : PIX_ERR_SOFTWARE;
}

LONG CIPManager::SetAddOnTag(LONG tag, LONG_PTR value) {
    const auto set =
        IsisRuntime::Entry<LONG (*)(LONG_PTR, LONG, LONG_PTR)>(IsisRuntimeOrdinal::SetContainerTag);
    return set != nullptr ? set(m_hAddOn, tag, value) : PIX_ERR_SOFTWARE;
}

LONG_PTR CIPManager::QueryAddOnTag(LONG tag) {
    const auto get = IsisRuntime::Entry<LONG (*)(LONG_PTR, LONG, LONG_PTR*)>(
        IsisRuntimeOrdinal::GetContainerTag);
    // Stays 0 when the run-time has no such entry, so a result of 0 may mean either a tag value of
    // 0 or no answer.
    LONG_PTR value = 0;
    if (get != nullptr) {
        get(m_hAddOn, tag, &value);
    }
    return value;
}

LONG CIPManager::PutAddOnData(const BYTE* data, LONG length) {
    const auto add = IsisRuntime::Entry<LONG (*)(LONG_PTR, const BYTE*, LONG)>(
        IsisRuntimeOrdinal::AddContainerData);
    return add != nullptr ? add(m_hAddOn, data, length) : PIX_ERR_SOFTWARE;
}

LONG CIPManager::EndAddOnPage() {
    const auto end = IsisRuntime::Entry<LONG (*)(LONG_PTR)>(IsisRuntimeOrdinal::EndContainerData);
    return end != nullptr ? end(m_hAddOn) : PIX_ERR_SOFTWARE;
}

// The handle is zeroed even if the entry to free it is lacking, so a repeated close does nothing
// and calling it without an open container is allowed.
void CIPManager::CloseAddOn() {
    const auto free = IsisRuntime::Entry<LONG (*)(LONG_PTR)>(IsisRuntimeOrdinal::FreeContainer);
    if (free != nullptr && m_hAddOn != 0) {
        free(m_hAddOn);
    }
    m_hAddOn = 0;
}

bool CIPManager::ModuleFileExists(const char* name) {
    char windows[MAX_PATH] = "";
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    // When the buffer is too small, GetWindowsDirectoryA returns the size it needs instead of the
    // length written, so a value of MAX_PATH or more means there is no usable path.
    if (length == 0 || length >= MAX_PATH || name == nullptr) {
        return false;
    }
    const std::string path = std::string(windows) + "\\Nalvex\\" + name;
    // An access of 0 asks for neither reading nor writing, and sharing is allowed for both, so a
    // file another process is using is still found. A directory of that name does not count, as
    // opening one needs a flag not given here.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}
