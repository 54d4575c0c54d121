// A page filter that hands each input message to a handler for its kind. Every handler passes
// the message on unchanged by default; a derived filter overrides the kinds it works on. The
// filter's thread ends after it has passed on a scan done or an error other than the batch
// separator.
#pragma once

#include "filters/CBaseFilter.h"

class CFilter : public CBaseFilter {
public:
    // Handler answers that steer the thread: go on, drain the input and end, or end now.
    static constexpr LONG Continue = 0;
    static constexpr LONG DrainAndEnd = -1;
    static constexpr LONG End = -2;

    // Takes and dispatches input until a handler ends the thread or the input yields nothing.
    LONG RunFilter() override;

    // Calls the handler of the message's kind; an unknown kind is passed on.
    virtual LONG Dispatch(SDKMsgC* message);
    virtual LONG LongTagMessage(SDKMsgC* message);
    virtual LONG RatTagMessage(SDKMsgC* message);
    virtual LONG AsciiTagMessage(SDKMsgC* message);
    virtual LONG BardataReadyMessage(SDKMsgC* message);
    virtual LONG EndorserDataStartMessage(SDKMsgC* message);
    virtual LONG EndorserDataReadyMessage(SDKMsgC* message);
    virtual LONG DataMessage(SDKMsgC* message);
    virtual LONG WindowStartMessage(SDKMsgC* message);
    virtual LONG WindowDoneMessage(SDKMsgC* message);
    virtual LONG NextPageMessage(SDKMsgC* message);
    virtual LONG ScanDoneMessage(SDKMsgC* message);
    virtual LONG ErrorMessage(SDKMsgC* message);

private:
    // Deletes input up to and including the next error or scan done; 1 once one was deleted,
    // 0 when the input ran dry first.
    LONG DiscardInput();
};
