// The names of the maker's later ISIS tag numbers (0x072D-0x07A7), those the framework's own tag
// names leave out, spelt as the driver's setting names: one table for the host program's tag
// names and for the panel library stand-in, which names these numbers for its callers.
#pragma once

#include <windows.h>

struct IsisTagName {
    WORD number;
    const char* name;
};

// clang-format off
inline constexpr IsisTagName kIsisLaterTagNames[] = {
    {0x072D, "DocumentDetected"},
    {0x072F, "TagAutoSizeMedthod"},
    {0x0730, "RecognizeDirection"},
    {0x0731, "RecognizedAngle"},
    {0x0732, "TagAutoSizeOption"},
    {0x0733, "DuplexOrientation"},
    {0x0734, "DetectDoubleFeedUltrasonic"},
    {0x0735, "DetectStaple"},
    {0x0736, "ScannerPanelCounter"},
    {0x0737, "ScannerTotalCounter"},
    {0x0738, "FilterTextEnhancedMode"},
    {0x073A, "TextEnhanceBrightness"},
    {0x073B, "FilterAscBrightness"},
    {0x0758, "ModeEx"},
    {0x0759, "FeederJamless"},
    {0x075A, "TransferMode"},
    {0x075B, "CustomDialog"},
    {0x075D, "ScanMixture"},
    {0x075E, "EmbossEnhance"},
    {0x075F, "FeederMaxWidth"},
    {0x0761, "WindowIndexedTags"},
    {0x0762, "DisableTags"},
    {0x0763, "TagDeleteHole"},
    {0x0764, "DropOutRGB"},
    {0x0765, "DropOutRange"},
    {0x076E, "TextEnhanceContrast"},
    {0x0777, "LcdWidth"},
    {0x0778, "LcdHeight"},
    {0x0779, "LcdBitmapId"},
    {0x077A, "LcdBitmapHandle"},
    {0x077C, "TagBlankSkipMode"},
    {0x077D, "BlankSkipSliceNew"},
    {0x0785, "FeederAutomaticOption"},
    {0x07A7, "BizChute"},
};
// clang-format on
