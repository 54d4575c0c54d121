// The dispatching page filter and its pass-through handlers.
#include "filters/CFilter.h"

#include <memory>

#include "IsisDefinitions.h"
#include "debuglog/SDKDebugLogC.h"
#include "messages/SDKMsgC.h"

// Pulls messages one at a time and steers the thread by what the handler for each kind answers.
// Each message belongs to its handler once dispatched, and the handlers here give it up through
// PutOutput. The loop stops on a null input, on End, or on DrainAndEnd, which first empties the
// input up to its next terminator.
LONG CFilter::RunFilter() {
    for (;;) {
        SDKMsgC* message = GetInput(0, nullptr, SDK_DEBUG_FILT_THRD);
        if (message == nullptr) {
            return 0;
        }
        // The message may already be deleted or in use by another thread when this returns, so
        // only the result is looked at afterwards.
        const LONG result = Dispatch(message);
        if (result == DrainAndEnd) {
            return DiscardInput();
        }
        // Any answer other than the two ending ones continues the loop, not just Continue.
        if (result == End) {
            return End;
        }
    }
}

LONG CFilter::DiscardInput() {
    for (;;) {
        // The owner is renewed on each pass, so every discarded message is deleted, including the
        // terminator that ends the loop. None of them reaches the output.
        std::unique_ptr<SDKMsgC> message(GetInput(0, nullptr, SDK_DEBUG_FILT_THRD));
        if (!message) {
            return 0;
        }
        const LONG type = message->GetType();
        // Any error ends the drain, the batch separator included, unlike in ErrorMessage.
        if (type == SDK_MSG_ERROR || type == SDK_MSG_SCAN_DONE) {
            return 1;
        }
    }
}

LONG CFilter::Dispatch(SDKMsgC* message) {
    switch (message->GetType()) {
        case SDK_MSG_TAG_LONG:
            return LongTagMessage(message);
        case SDK_MSG_TAG_RAT:
            return RatTagMessage(message);
        case SDK_MSG_TAG_ASCII:
            return AsciiTagMessage(message);
        case SDK_MSG_BARDATAREADY:
            return BardataReadyMessage(message);
        case SDK_MSG_ENDORSER_DATA_START:
            return EndorserDataStartMessage(message);
        case SDK_MSG_ENDORSER_DATA_READY:
            return EndorserDataReadyMessage(message);
        case SDK_MSG_DATA:
            return DataMessage(message);
        case SDK_MSG_WINDOW_START:
            return WindowStartMessage(message);
        case SDK_MSG_WINDOW_DONE:
            return WindowDoneMessage(message);
        case SDK_MSG_NEXTPAGE:
            return NextPageMessage(message);
        case SDK_MSG_SCAN_DONE:
            return ScanDoneMessage(message);
        case SDK_MSG_ERROR:
            return ErrorMessage(message);
        default:
            PutOutput(message);
            return Continue;
    }
}

LONG CFilter::LongTagMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::RatTagMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::AsciiTagMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::BardataReadyMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::EndorserDataStartMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::EndorserDataReadyMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::DataMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::WindowStartMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::WindowDoneMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::NextPageMessage(SDKMsgC* message) {
    PutOutput(message);
    return Continue;
}
LONG CFilter::ScanDoneMessage(SDKMsgC* message) {
    // Passed on before ending, so that whoever reads the output queue also learns that the scan is
    // done.
    PutOutput(message);
    return End;
}
// The batch separator only ends a window; every other error ends the batch.
LONG CFilter::ErrorMessage(SDKMsgC* message) {
    // The code is read before PutOutput gives the message away; reading it afterwards could touch
    // freed memory. With PIX_ERR_BATCHSEP the loop goes on to the next message, while any other
    // code yields End.
    const LONG code = static_cast<const SDKMsgErrorC*>(message)->GetCode();
    PutOutput(message);
    return code == PIX_ERR_BATCHSEP ? Continue : End;
}
