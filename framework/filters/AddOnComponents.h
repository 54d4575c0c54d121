// The image-processing add-on's COM components as the driver calls them: their class and
// interface identifiers and the interfaces by method number. Method numbers count the
// interface's table from 0: 0-2 are IUnknown's, 3-6 IDispatch's (never called here), and the
// slots the driver does not call are placeholders that keep the numbering.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include "IsisHandleBlock.h"

namespace AddOn {

// {69FAB274-9608-4026-9A56-8910401F4A61} and so on, as the components register them.
inline constexpr CLSID ImagePipeClass = {
    0x69FAB274, 0x9608, 0x4026, {0x9A, 0x56, 0x89, 0x10, 0x40, 0x1F, 0x4A, 0x61}};
inline constexpr IID ImagePipeInterface = {
    0x04E3B08F, 0x82C0, 0x4240, {0x93, 0x20, 0x13, 0xA7, 0x89, 0xE8, 0xAA, 0x71}};
inline constexpr CLSID BarcodeClass1 = {
    0xA363E080, 0x8C26, 0x4703, {0x8E, 0x75, 0x53, 0x1B, 0x2C, 0x7B, 0xF9, 0x9B}};
inline constexpr IID BarcodeInterface1 = {
    0xCD821052, 0x1334, 0x43DF, {0x86, 0x6C, 0x11, 0xA8, 0x36, 0x59, 0x71, 0x82}};
inline constexpr CLSID BarcodeClass2 = {
    0xD0E6E695, 0x7728, 0x450F, {0x8A, 0x08, 0xF9, 0x2B, 0x31, 0x0D, 0x4C, 0x6E}};
inline constexpr IID BarcodeInterface2 = {
    0xFF816CEC, 0x6EF8, 0x4940, {0x8F, 0xF4, 0xB7, 0xF7, 0x43, 0x34, 0x68, 0x38}};
inline constexpr CLSID PatchcodeClass = {
    0x14293E82, 0x081B, 0x45DF, {0x8F, 0x2A, 0x4D, 0x76, 0x4D, 0x19, 0x04, 0x1B}};
inline constexpr IID PatchcodeInterface = {
    0x4BDDD6AA, 0x1D92, 0x4EE6, {0xB9, 0xB8, 0x06, 0x8A, 0x9A, 0x64, 0x1C, 0x21}};
inline constexpr IID ProcessorInterface = {
    0x8709061B, 0x99A4, 0x4DCE, {0x97, 0xDB, 0x44, 0x05, 0x48, 0xE2, 0xBD, 0x7E}};
inline constexpr CLSID PropertyHostClass = {
    0xD1EC8711, 0xB9F2, 0x425F, {0x99, 0xBD, 0x44, 0x16, 0xDB, 0x51, 0x04, 0x1A}};
inline constexpr IID PropertyHostInterface = {
    0xA94CF496, 0x8116, 0x4E11, {0xBA, 0x04, 0x54, 0x82, 0xD6, 0x17, 0x45, 0x38}};
inline constexpr CLSID DeskewClass = {
    0xA41AFC58, 0xD28F, 0x4ABF, {0xBB, 0xA4, 0x4B, 0xB7, 0x64, 0x26, 0xE0, 0x51}};
inline constexpr IID DeskewInterface = {
    0x20FC237A, 0x880B, 0x43E7, {0x8F, 0x59, 0x7C, 0x05, 0xD8, 0xA7, 0x43, 0x02}};
inline constexpr CLSID BorderRemovalClass = {
    0x1C48F3E0, 0xCC3C, 0x446F, {0xAB, 0x94, 0xF8, 0xFD, 0x5E, 0x7A, 0x26, 0x18}};
inline constexpr IID BorderRemovalInterface = {
    0x366CB892, 0x0DAC, 0x4BDE, {0xB2, 0x89, 0x89, 0x27, 0xA1, 0x59, 0x48, 0xAD}};
inline constexpr CLSID ImageObjectClass = {
    0x7472B8A5, 0xAD0E, 0x45EA, {0x88, 0x1D, 0x56, 0xFC, 0xC9, 0x65, 0x79, 0x24}};
inline constexpr IID ImageObjectInterface = {
    0xF19989C9, 0x2665, 0x4533, {0xA4, 0xBB, 0xE6, 0x23, 0xA8, 0xA0, 0x39, 0x3E}};
inline constexpr IID ResultsInterface = {
    0x8C5B610D, 0x09AE, 0x413E, {0x8C, 0x11, 0x70, 0x01, 0x4A, 0x98, 0x8D, 0x44}};
inline constexpr IID BarcodeResultInterface = {
    0xF90F3AB2, 0x63F3, 0x4315, {0xA1, 0xAF, 0xFD, 0x88, 0x51, 0xCF, 0xF4, 0xCB}};

// IDispatch's four methods, which the driver never calls.
struct Dispatch : public IUnknown {
    STDMETHOD(DispatchMethod3)() PURE;
    STDMETHOD(DispatchMethod4)() PURE;
    STDMETHOD(DispatchMethod5)() PURE;
    STDMETHOD(DispatchMethod6)() PURE;

protected:
    ~Dispatch() = default;
};

struct ImageObject;

// Any processor of a pipe: 7 name, 8 a copy, 9 its parameter text.
struct Processor : public Dispatch {
    STDMETHOD(GetName)(BSTR* name) PURE;
    STDMETHOD(CreateCopy)(Processor** copy) PURE;
    STDMETHOD(GetParameterText)(BSTR* text) PURE;

protected:
    ~Processor() = default;
};

// The image pipe: 8 the processor at a 1-based position, 10 their count, 11 insert at a
// position, 12 remove (a VT_I4 position), 13 remove all, 14 run on an image object (out: the
// run's image object), 16 and 17 the configuration text.
struct ImagePipe : public Dispatch {
    STDMETHOD(Method7)() PURE;
    STDMETHOD(GetItem)(LONG position, Processor** processor) PURE;
    STDMETHOD(Method9)() PURE;
    STDMETHOD(GetCount)(LONG* count) PURE;
    STDMETHOD(Insert)(IUnknown* processor, LONG position) PURE;
    STDMETHOD(Remove)(VARIANT position) PURE;
    STDMETHOD(RemoveAll)() PURE;
    STDMETHOD(Run)(ImageObject* image, ImageObject** result) PURE;
    STDMETHOD(Method15)() PURE;
    STDMETHOD(GetConfigurationText)(BSTR* text) PURE;
    STDMETHOD(SetConfigurationText)(BSTR text) PURE;

protected:
    ~ImagePipe() = default;
};

// Deskew: 22 switches it on, 27-30 the fill colour and the direction.
struct DeskewProcessor : public Dispatch {
    STDMETHOD(Method7)() PURE;
    STDMETHOD(Method8)() PURE;
    STDMETHOD(Method9)() PURE;
    STDMETHOD(Method10)() PURE;
    STDMETHOD(Method11)() PURE;
    STDMETHOD(Method12)() PURE;
    STDMETHOD(Method13)() PURE;
    STDMETHOD(Method14)() PURE;
    STDMETHOD(Method15)() PURE;
    STDMETHOD(Method16)() PURE;
    STDMETHOD(Method17)() PURE;
    STDMETHOD(Method18)() PURE;
    STDMETHOD(Method19)() PURE;
    STDMETHOD(Method20)() PURE;
    STDMETHOD(Method21)() PURE;
    STDMETHOD(SetOn)(LONG on) PURE;
    STDMETHOD(Method23)() PURE;
    STDMETHOD(Method24)() PURE;
    STDMETHOD(Method25)() PURE;
    STDMETHOD(Method26)() PURE;
    STDMETHOD(SetFillColor)(LONG color) PURE;
    STDMETHOD(GetFillColor)(LONG* color) PURE;
    STDMETHOD(SetDirection)(LONG direction) PURE;
    STDMETHOD(GetDirection)(LONG* direction) PURE;

protected:
    ~DeskewProcessor() = default;
};

// Black overscan removal: 23 its switch, 25-32 thresholds and contrasts (set, get).
struct BorderRemovalProcessor : public Dispatch {
    STDMETHOD(Method7)() PURE;
    STDMETHOD(Method8)() PURE;
    STDMETHOD(Method9)() PURE;
    STDMETHOD(Method10)() PURE;
    STDMETHOD(Method11)() PURE;
    STDMETHOD(Method12)() PURE;
    STDMETHOD(Method13)() PURE;
    STDMETHOD(Method14)() PURE;
    STDMETHOD(Method15)() PURE;
    STDMETHOD(Method16)() PURE;
    STDMETHOD(Method17)() PURE;
    STDMETHOD(Method18)() PURE;
    STDMETHOD(Method19)() PURE;
    STDMETHOD(Method20)() PURE;
    STDMETHOD(Method21)() PURE;
    STDMETHOD(Method22)() PURE;
    STDMETHOD(SetSwitch)(LONG value) PURE;
    STDMETHOD(Method24)() PURE;
    STDMETHOD(SetColorThreshold)(LONG value) PURE;
    STDMETHOD(GetColorThreshold)(LONG* value) PURE;
    STDMETHOD(SetGreyThreshold)(LONG value) PURE;
    STDMETHOD(GetGreyThreshold)(LONG* value) PURE;
    STDMETHOD(SetColorContrast)(LONG value) PURE;
    STDMETHOD(GetColorContrast)(LONG* value) PURE;
    STDMETHOD(SetGreyContrast)(LONG value) PURE;
    STDMETHOD(GetGreyContrast)(LONG* value) PURE;

protected:
    ~BorderRemovalProcessor() = default;
};

// Bar-code detection (both generations): 9 and 10 the parameter text, 20 and 21 the type bits.
struct BarcodeProcessor : public Dispatch {
    STDMETHOD(Method7)() PURE;
    STDMETHOD(Method8)() PURE;
    STDMETHOD(GetParameterText)(BSTR* text) PURE;
    STDMETHOD(SetParameterText)(BSTR text) PURE;
    STDMETHOD(Method11)() PURE;
    STDMETHOD(Method12)() PURE;
    STDMETHOD(Method13)() PURE;
    STDMETHOD(Method14)() PURE;
    STDMETHOD(Method15)() PURE;
    STDMETHOD(Method16)() PURE;
    STDMETHOD(Method17)() PURE;
    STDMETHOD(Method18)() PURE;
    STDMETHOD(Method19)() PURE;
    STDMETHOD(SetTypeBits)(LONG bits) PURE;
    STDMETHOD(GetTypeBits)(LONG* bits) PURE;

protected:
    ~BarcodeProcessor() = default;
};

// Patch-code detection: 10 sets the parameter text.
struct PatchcodeProcessor : public Dispatch {
    STDMETHOD(Method7)() PURE;
    STDMETHOD(Method8)() PURE;
    STDMETHOD(Method9)() PURE;
    STDMETHOD(SetParameterText)(BSTR text) PURE;

protected:
    ~PatchcodeProcessor() = default;
};

// The property host: 8 shows a processor's property pages.
struct PropertyHost : public Dispatch {
    STDMETHOD(Method7)() PURE;
    STDMETHOD(ShowProperties)(IUnknown* processor, SHORT optionFlag) PURE;

protected:
    ~PropertyHost() = default;
};

// One result of a pipe run: 7 its name ("Barcode" or "Patchcode"), 9 its value.
struct ResultItem : public Dispatch {
    STDMETHOD(GetName)(BSTR* name) PURE;
    STDMETHOD(Method8)() PURE;
    STDMETHOD(GetValue)(VARIANT* value) PURE;

protected:
    ~ResultItem() = default;
};

// The results of a pipe run: 8 the item at a 1-based position, 9 their count.
struct Results : public Dispatch {
    STDMETHOD(Method7)() PURE;
    STDMETHOD(GetItem)(LONG position, ResultItem** item) PURE;
    STDMETHOD(GetCount)(LONG* count) PURE;

protected:
    ~Results() = default;
};

// An image object: 7 takes a run-time page container as its page; 8 opens the ISIS module that
// reads its page out (a run's image object: the processed page), a module link the caller closes
// through the run-time module; 15 the results of the run that made it.
struct ImageObject : public Dispatch {
    STDMETHOD(SetPageContainer)(LONG_PTR container) PURE;
    STDMETHOD(OpenModule)(IsisModuleLink* link) PURE;
    STDMETHOD(Method9)() PURE;
    STDMETHOD(Method10)() PURE;
    STDMETHOD(Method11)() PURE;
    STDMETHOD(Method12)() PURE;
    STDMETHOD(Method13)() PURE;
    STDMETHOD(Method14)() PURE;
    STDMETHOD(GetResults)(Results** results) PURE;

protected:
    ~ImageObject() = default;
};

// A decoded bar code: 7 its text, 8 its type bits, 9-12 four numbers.
struct BarcodeResult : public Dispatch {
    STDMETHOD(GetText)(BSTR* text) PURE;
    STDMETHOD(GetTypeBits)(LONG* bits) PURE;
    STDMETHOD(GetValue1)(LONG* value) PURE;
    STDMETHOD(GetValue2)(LONG* value) PURE;
    STDMETHOD(GetValue3)(LONG* value) PURE;
    STDMETHOD(GetValue4)(LONG* value) PURE;

protected:
    ~BarcodeResult() = default;
};

}  // namespace AddOn
