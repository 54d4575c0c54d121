// One ISIS pipe of the run-time module, reached through its module link: opened on a module
// text ("FROMPIXM") or on a message function (the mini filter), given a page container or a
// destination, linked to a next module, sent messages, run with a read buffer and closed. The
// pipe closes itself when it goes, so no way out of a stage leaves one open.
#pragma once

#include <windows.h>

#include "IsisHandleBlock.h"

class IsisPipe {
public:
    // The size of the read buffer every pipe run gets.
    static constexpr LONG ReadBufferBytes = 8192;

    IsisPipe() = default;
    IsisPipe(const IsisPipe&) = delete;
    IsisPipe& operator=(const IsisPipe&) = delete;
    ~IsisPipe();

    // 0 or the run-time module's negative answer.
    LONG OpenText(const char* moduleText);
    LONG OpenFunction(PIXMSGFUNC function);
    bool IsOpen() const { return m_bOpen; }
    // Takes over a module that another party (an add-on component) opened through the run-time
    // module; it is closed like every pipe.
    void Adopt(const IsisModuleLink& link);
    // Attaches a page container or a destination record (its answer is only informative).
    LONG Attach(LONG_PTR containerOrRecord);
    // Sends one message to the pipe's first module; 0 when the pipe is not open.
    LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    // Makes `next` (null: none) the next module of the pipe's last module.
    LONG LinkTo(IsisModuleLink* next);
    // Runs the pipe with a read buffer of ReadBufferBytes.
    LONG Run();
    // Closes with the ordinal for pipes (30) or, for the mini filter, its own (72).
    void Close(bool miniFilter = false);

    IsisModuleLink* Link() { return &m_Link; }
    PIXHANDLE ModuleHandle() const { return m_Link.moduleHandle; }

private:
    LONG Open(LONG_PTR textOrFunction, LONG isFunction);

    IsisModuleLink m_Link{};
    bool m_bOpen = false;
    bool m_bMiniFilter = false;
};

// A run-time module answer as an ISIS code: its own codes pass, anything else negative is a
// software failure.
LONG IsisCodeOfRuntimeAnswer(LONG answer);
