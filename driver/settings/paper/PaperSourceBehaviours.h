// The behaviour classes of where the paper comes from: DocumentPlace (the master setting: 0
// automatic, 1 flatbed, 2 feeder), its TWAIN views TwainDocumentPlace and TwainScanTypeAuto,
// the dialog's view FeederFlatbed, and FeederAutomaticOption (how an automatic place scans).
#pragma once

#include "settings/paper/PaperPathRules.h"

class DocumentPlaceC : public PaperBehaviourC<70, SDKTagLongC> {
public:
    // By the units (with the spread check): both {0, 1, 2}, flatbed {1}, feeder {2}, none {0}.
    SDKChoicePtrC GetChoice() override;
    // The stored value; a flatbed (1) reads as the feeder (2) while the chute is open.
    LONG GetLong(LONG element) override;
    // Stores, sets the document place in use, announces a change and spreads a resolution that
    // the new place's choices replaced over every element.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;

private:
    void SpreadResolution(const SDKRatC& resolutionBefore);
};

class TwainScanTypeAutoC : public PaperBehaviourC<71, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    // 1 while both units are there and DocumentPlace is automatic.
    LONG GetLong(LONG element) override;
    // 1: DocumentPlace automatic; 0: DocumentPlace feeder, only from automatic.
    void SetLong(LONG element, LONG value) override;
};

class TwainDocumentPlaceC : public PaperBehaviourC<72, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    // DocumentPlace, with an automatic place answered by the unit that is really there.
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

class FeederAutomaticOptionC : public PaperBehaviourC<74, SDKTagLongC> {
public:
    bool IsEnabled() override;
    // 0, 1 with the back side, 2 with blank skip: this driver's capabilities, on every call.
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class FeederFlatbedC : public PaperBehaviourC<91, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    // 64 while the chute is open; else from ScanSide: 32 automatic, 16 flatbed, 0 feeder.
    LONG GetLong(LONG element) override;
    // Sets ScanSide and DocumentPlace by the table; stores nothing of its own.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};
