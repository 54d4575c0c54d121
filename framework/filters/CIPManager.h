// The driver's side of the image-processing add-on (a set of COM components): the bar-code types
// chosen, the processors' parameter texts, the deskew and border-removal values and the pipe's
// configuration text; the processors' results turned into ISIS tag messages; the configuration
// through the components; and the run-time module's add-on calls. The driver owns one (made at
// the start, deleted at the end).
//
// Components come from CoCreateInstance; a class that is not registered gives no component, and
// each step that needs it is passed over. The filter stage builds its pipes from these values at
// each batch start and runs its pages through them (RunPipeOnPage).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "IsisDefinitions.h"

class SDKDriverBaseC;
class SDKTagBaseC;
namespace AddOn {
struct ImageObject;
struct ImagePipe;
struct Processor;
struct BarcodeResult;
}  // namespace AddOn

class CIPManager {
public:
    static constexpr LONG MaximumOperations = 32;

    explicit CIPManager(SDKDriverBaseC* driver);
    CIPManager(const CIPManager&) = delete;
    CIPManager& operator=(const CIPManager&) = delete;
    virtual ~CIPManager() = default;
    // 0 clears the module fields; 2 calls the module call-back with 0, frees the add-on library
    // and, unless restricted, ends the run-time's add-ons; 1 and 3 begin them unless restricted.
    virtual void ModuleControl(LONG operation);

    void SetRestricted(bool restricted) { m_bRestricted = restricted; }
    void SetMode(LONG mode) { m_lMode = mode; }
    void SetOptionFlag(BYTE flag) { m_bOptionFlag = flag; }
    bool IsRestricted() const { return m_bRestricted; }
    LONG GetMode() const { return m_lMode; }

    // Texts: null (empty) or a copy. GetComponentText asks the bar-code component of the mode
    // for its parameter text while it has none; SetSettings with `askDefaults` and no text asks
    // the patch-code component (COM initialised by the caller).
    void SetParameterString(const char* text) { Store(m_ParameterString, text); }
    const char* GetParameterString() const { return TextOf(m_ParameterString); }
    void SetComponentText(const char* text) { Store(m_BarcodeParameters, text); }
    const char* GetComponentText();
    void SetSettings(bool askDefaults, const char* text);
    const char* GetSettings() const { return TextOf(m_PatchcodeParameters); }

    // Deskew (on, fill colour 0 white, direction 0-2) and border removal (on, colour threshold,
    // colour contrast, grey threshold, grey contrast).
    void SetParameters(LONG deskew, LONG fillColor, LONG direction, LONG borderRemoval,
                       LONG colorThreshold, LONG colorContrast, LONG greyThreshold,
                       LONG greyContrast);
    void GetParameters(LONG* deskew, LONG* fillColor, LONG* direction, LONG* borderRemoval,
                       LONG* colorThreshold, LONG* colorContrast, LONG* greyThreshold,
                       LONG* greyContrast) const;

    // The bar-code types chosen, as codes of the type table, in the order chosen. More than 32
    // codes are not kept; code 8 has no component bit and is never kept.
    bool HasOperation(LONG code) const;
    LONG GetOperationCount() const { return static_cast<LONG>(m_Selected.size()); }
    const std::vector<LONG>& Operations() const { return m_Selected; }
    void ClearOperations() { m_Selected.clear(); }
    void AddOperation(LONG code);
    DWORD GetOperationMask() const;
    void SetOperationsFromMask(DWORD bits);
    // The table's codes in table order, zero-terminated; restricted, up to code 22. A list of
    // its own for each call.
    std::vector<LONG> GetOperationIds() const;
    void ReadOperationsFromTag(SDKTagBaseC* tag);
    void WriteOperationsToTag(SDKTagBaseC* tag);
    bool IsFromTag() const { return m_bFromTag; }

    // Pipes for the filter thread (COM initialised by it); null when the pipe component cannot
    // be made. The caller holds the reference it gets. An image pipe carries the configuration
    // text (unless `withoutConfiguration`) after deskew (position 1) and border removal
    // (position 2) as far as they are on; a detection pipe the bar-code and patch-code
    // processors that have parameters.
    AddOn::ImagePipe* CreateImagePipe(bool withoutConfiguration);
    void AddDeskewAndBorderRemoval(AddOn::ImagePipe* pipe);
    AddOn::ImagePipe* CreateDetectionPipe();
    // The processor of that name nearest the pipe's end (a reference for the caller) and its
    // 1-based position; null and 0 when there is none.
    AddOn::Processor* FindProcessor(AddOn::ImagePipe* pipe, const char* name, LONG* position);
    AddOn::Processor* FindPatchcodeProcessor(AddOn::ImagePipe* pipe, LONG* position) {
        return FindProcessor(pipe, "BinaryPatchcodeDetection", position);
    }

    // A page through the add-on (filter thread): a fresh image pipe with the configuration text
    // of `configured` runs on a new image object of the run-time page container `container`.
    // Skipped when `configured` is null or a component cannot be made (not registered); Failed
    // when the run fails or yields no image object; Ran with the run's image object in `result`,
    // a reference for the caller.
    enum class PageRun { Skipped, Failed, Ran };
    PageRun RunPipeOnPage(AddOn::ImagePipe* configured, LONG_PTR container,
                          AddOn::ImageObject** result);

    // The results of a pipe run as ISIS messages to `sink` (called as sink(handle, message,
    // tag, value)): a patch code sets 1731, 1732, 1734, 1733 to 0 and, for patch 2, 3 or T,
    // 1730 (9, 10, 11) and 1735 ("PATCH2", ...) and sends 0x631; a bar code sets 1730 (its
    // type's code), 1735 (its text), 1731-1734 (its four numbers) and sends 0x631.
    void ReportResults(AddOn::ImageObject* image, PIXMSGFUNC sink, PIXHANDLE handle);

    // Kind 0-4 (1 and 4 without bar codes, 3 and 4 patch codes, 2 the bar-code processor's own
    // properties, 0 also deskew and border removal). 1 after kind 2; PIX_ERR_PARAM when the
    // operations dialog is missing from the driver library.
    LONG Configure(LONG kind, HWND parent);

    // The run-time module's page container of the add-on (filter thread, per page).
    LONG OpenAddOn();
    LONG SetAddOnTag(LONG tag, LONG_PTR value);
    LONG_PTR QueryAddOnTag(LONG tag);
    LONG PutAddOnData(const BYTE* data, LONG length);
    LONG EndAddOnPage();
    void CloseAddOn();
    LONG_PTR GetAddOnHandle() const { return m_hAddOn; }

    // Whether "<Windows folder>\Nalvex\<name>" can be opened.
    static bool ModuleFileExists(const char* name);

private:
    static void Store(std::string& field, const char* text) { field = text != nullptr ? text : ""; }
    static const char* TextOf(const std::string& field) {
        return field.empty() ? nullptr : field.c_str();
    }
    void ReportBarcode(AddOn::BarcodeResult* result, PIXMSGFUNC sink, PIXHANDLE handle);
    LONG ConfigureBarcodeProperties();
    bool HasDialogResource(const char* name) const;

    bool m_bModuleLoaded = false;
    void (*m_pModuleCallback)(int) = nullptr;
    HMODULE m_hModule = nullptr;
    LONG_PTR m_hAddOn = 0;
    bool m_bRestricted = false;
    LONG m_lMode = 1;
    BYTE m_bOptionFlag = 0;
    std::string m_ParameterString;
    std::string m_BarcodeParameters;
    std::string m_PatchcodeParameters;
    LONG m_lDeskew = 0;
    LONG m_lDeskewFillColor = 0;
    LONG m_lDeskewDirection = 0;
    LONG m_lBorderRemoval = 0;
    LONG m_lColorThreshold = 0;
    LONG m_lColorContrast = 0;
    LONG m_lGreyThreshold = 0;
    LONG m_lGreyContrast = 0;
    std::vector<LONG> m_Selected;
    bool m_bFromTag = false;
    SDKDriverBaseC* m_pDriver;
};
