// The ISIS run-time module's entry points, imported by ordinal: their numbers and the 64-bit
// form of their arguments. Arguments that can carry an address (texts, buffers, links, handles
// of files, readers and containers, tag values) are pointer-sized; counts, codes and flags stay
// 32-bit. The run-time module exports these under the numbers below through its ordinal table.
#pragma once

#include "IsisHandleBlock.h"

namespace IsisRuntimeOrdinal {
// The number is the only tie between a name here and the function that gets called. A wrong number
// still compiles and links a call to some other function through the wrong signature, so change it
// only together with the module's ordinal table. WORD is the full width of an ordinal.
constexpr WORD AllocateZeroed = 1;
constexpr WORD Allocate = 2;
constexpr WORD FreeZeroed = 3;
constexpr WORD Free = 4;
constexpr WORD CloseFile = 8;
constexpr WORD OpenFile = 10;
constexpr WORD ReadFile = 11;
constexpr WORD PassToNextModule = 23;
constexpr WORD ErrorText = 28;
constexpr WORD OpenPipe = 29;
constexpr WORD ClosePipe = 30;
constexpr WORD RunPipe = 35;
constexpr WORD InvertBytes = 53;
constexpr WORD ConnectPipe = 70;
constexpr WORD OpenTextPipe = 71;
// Shares its signature with ClosePipe, so the compiler can't notice when the two ordinals are
// swapped.
constexpr WORD CloseMiniFilterPipe = 72;
constexpr WORD OpenModule = 73;
constexpr WORD CloseModule = 74;
constexpr WORD OpenPipeReader = 88;
constexpr WORD ReadPipe = 89;
constexpr WORD ClosePipeReader = 90;
constexpr WORD ConnectDriverHandle = 122;
constexpr WORD DisconnectDriverHandle = 123;
constexpr WORD SetLanguage = 260;
constexpr WORD CurrentLanguage = 261;
constexpr WORD RegisterLocalisationFile = 262;
constexpr WORD LookUpTranslation = 264;
constexpr WORD CopyTranslation = 267;
constexpr WORD TranslateDialog = 268;
constexpr WORD SetDriverContext = 276;
constexpr WORD FilterStartNotice = 282;
constexpr WORD EndAddons = 304;
constexpr WORD BeginAddons = 305;
constexpr WORD NewContainer = 310;
constexpr WORD FreeContainer = 311;
constexpr WORD SetContainerTag = 312;
constexpr WORD GetContainerTag = 313;
constexpr WORD EndContainerData = 315;
constexpr WORD AddContainerData = 319;
}  // namespace IsisRuntimeOrdinal

// Signatures, by ordinal.
typedef LPVOID (*IsisAllocateFunction)(DWORD byteCount, LONG zeroFill);         // 1, 2
typedef LONG (*IsisFreeFunction)(LPVOID block);                                 // 3, 4
typedef LONG (*IsisCloseFileFunction)(LONG_PTR file);                           // 8
// The result is the file itself, not an ISIS code, and goes on to ordinals 11 and 8. Kept in a
// LONG, it would lose its upper 32 bits.
typedef LONG_PTR (*IsisOpenFileFunction)(LPCSTR name, LONG, LONG, LONG, LONG);  // 10
typedef LONG (*IsisReadFileFunction)(LONG_PTR file, LPSTR buffer, LONG count);  // 11
// Takes the same parameters as PIXMSGFUNC, so a message can be handed on unchanged, addresses
// included.
typedef LONG (*IsisPassToNextModuleFunction)(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                                             LONG_PTR parameter2);  // 23
typedef LONG (*IsisErrorTextFunction)(LONG zero, IsisHandleBlock* block, LONG code, LPSTR buffer,
                                      LONG size);  // 28
// `isFunction` says how to read the second argument: as the address of a module text or as a
// function.
typedef LONG (*IsisOpenPipeFunction)(LONG zero, LONG_PTR moduleTextOrFunction, IsisModuleLink* link,
                                     LONG isFunction);                              // 29
typedef LONG (*IsisClosePipeFunction)(IsisModuleLink* link);                        // 30, 72
// Untyped because a link and a handle block both fit: each starts with four pointer-sized words,
// the message function in the first and the handle in the third (`moduleHandle` or `self`). Keep
// those fields in step.
typedef LONG (*IsisRunPipeFunction)(LPVOID linkOrBlock, LPBYTE buffer, LONG size);  // 35
// The count is 16-bit, so one call covers at most 65535 bytes; 65536 would arrive as 0.
typedef LONG (*IsisInvertBytesFunction)(const BYTE* source, LPBYTE destination,
                                        WORD byteCount);  // 53
typedef LONG (*IsisConnectPipeFunction)(IsisModuleLink* link, LONG zero,
                                        LONG_PTR containerOrDestination);  // 70
typedef LONG (*IsisOpenTextPipeFunction)(LONG zero, LPCSTR moduleText, IsisModuleLink* link,
                                         LONG zero2);  // 71
typedef LONG (*IsisModuleFunction)(void);              // 73, 74, 261, 282, 304, 305
// The reader comes back through the pointer, while the return value is a separate 32-bit result.
typedef LONG (*IsisOpenPipeReaderFunction)(IsisModuleLink* link, LONG_PTR* reader);  // 88
typedef LONG (*IsisReadPipeFunction)(LONG_PTR reader, LPBYTE buffer, LONG size,
                                     LONG flags);              // 89
typedef LONG (*IsisClosePipeReaderFunction)(LONG_PTR reader);  // 90
typedef LONG (*IsisConnectDriverHandleFunction)(IsisHandleBlock* block,
                                                IsisModuleLink* link);          // 122
typedef LONG (*IsisDisconnectDriverHandleFunction)(IsisHandleBlock* block);     // 123
typedef LONG (*IsisSetLanguageFunction)(LONG languageId);                       // 260
typedef LONG (*IsisRegisterLocalisationFileFunction)(LPCSTR fileName);          // 262
typedef LPVOID (*IsisLookUpTranslationFunction)(LPCSTR english, LONG* length);  // 264
typedef LPSTR (*IsisCopyTranslationFunction)(LPSTR buffer, LPVOID translation,
                                             LONG length);            // 267
typedef LONG (*IsisTranslateDialogFunction)(HWND dialog);             // 268
typedef LONG (*IsisSetDriverContextFunction)(LPCSTR moduleBaseName);  // 276
typedef LONG (*IsisNewContainerFunction)(LONG_PTR* container);        // 310
typedef LONG (*IsisContainerFunction)(LONG_PTR container);            // 311, 315
typedef LONG (*IsisSetContainerTagFunction)(LONG_PTR container, LONG tag, LONG_PTR value);  // 312
// `value` must point to a full LONG_PTR, even for a tag with a small number; the address of a LONG
// would leave too little room.
typedef LONG (*IsisGetContainerTagFunction)(LONG_PTR container, LONG tag,
                                            LONG_PTR* value);  // 313
typedef LONG (*IsisAddContainerDataFunction)(LONG_PTR container, const void* data,
                                             LONG byteCount);  // 319

// The extended-text form of an error code in ordinal 28.
constexpr LONG IsisExtendedTextCode(WORD extendedCode) {
    // The high half is 0xFF80, so 0x0012 gives 0xFF800012. That differs from a plain code (high
    // half 0xFFFF) and from a packed one such as -4500 (high half 0xEE6C). IsisCodeOf would read
    // it as -128, so use it for ordinal 28 and not as a result.
    return static_cast<LONG>(0xFF800000u | extendedCode);
}
