// The driver's side of the ISIS run-time module (Wrex1.dll): loads it once per process, like an
// import, and reaches its entry points by ordinal. Every call tolerates a missing module or
// entry point with the answer "nothing there", so that a broken installation gives errors,
// not crashes.
#pragma once

#include <string>

#include "IsisRuntimeOrdinals.h"

class IsisRuntime {
public:
    static constexpr const char* ModuleName = "Wrex1.dll";

    // The entry point of an ordinal, or null when the module or the entry point is missing.
    static FARPROC EntryPoint(WORD ordinal);
    // Tests put an entry point of their own in place of an ordinal's (null gives it back), so
    // that they can make the run-time module fail where it does not by itself.
    static void OverrideEntryPoint(WORD ordinal, FARPROC entry);
    template <typename Function>
    static Function Entry(WORD ordinal) {
        // Through the generic function type, the one cast between function types C++ keeps exact.
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(EntryPoint(ordinal)));
    }

    // Ordinal 73; false when the module cannot be loaded.
    static bool Open();
    // Ordinal 74.
    static void Close();
    // Ordinal 23: the next module's answer, 0 without one.
    static LONG PassToNextModule(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                                 LONG_PTR parameter2);
    // Ordinal 28: 0 or more when a text was written, negative when there is none.
    static LONG ErrorText(IsisHandleBlock* block, LONG code, char* buffer, LONG size);
    // Ordinal 261: the interface language (U.S. English, 1033, without the module).
    static WORD CurrentLanguage();
    // Ordinal 260: switches the interface language.
    static void SetLanguage(WORD languageId);
    // Ordinal 262.
    static void RegisterLocalisationFile(const char* fileName);
    // Ordinal 276: null clears the current driver context.
    static void SetDriverContext(const char* moduleBaseName);
    // Ordinals 264 and 267: the translation of an English text, or the text itself.
    static std::string Translate(const char* english);
};
