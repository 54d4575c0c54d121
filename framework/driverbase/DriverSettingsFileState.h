// The settings-file save or restore in progress: the section TagSaveFile collects and
// TagRestoreFile reads, its name while one of them runs, and whether the call-backs work for the
// driver's own save or restore (they then receive the driver in place of a section name).
//
// Owner: the application's thread. The settings-file messages are passed over while a scan
// thread runs, so no other thread reads or writes it.
#pragma once

#include <string>

#include "ui/SDKProfileSectionReaderC.h"
#include "ui/SDKProfileSectionWriterC.h"

struct DriverSettingsFileState {
    bool m_bOwnSettings = false;
    SDKProfileSectionWriterC m_SectionWriter;
    SDKProfileSectionReaderC m_SectionReader;
    std::string m_SettingsSection;
};
