// The tag messages that the tag list alone can answer: enumeration of the tag ids, the tag
// count, and the set messages' look-up. Reading and writing a tag's values, defaults, types and
// choices belongs to the tag layer; a message that needs it fails with PIX_ERR_SOFTWARE.
#include "SDKDriverBaseC.h"
#include "devicecommands/SDKDebugLogC.h"

// Tag id 0 enumerates: index i gives the id of the i-th tag with an ISIS id.
LONG SDKDriverBaseC::TagGetLong(WORD tagId, SHORT index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLong(wTagID=%d, wIndex=%d)\n", tagId, index);
    if (tagId != 0) {
        TagOperation(tagId, "TagGetLong");
    }
    LONG remaining = static_cast<WORD>(index);
    for (const TagListEntry& entry : m_TagList) {
        if (entry.id != 0 && remaining-- == 0) {
            return entry.id;
        }
    }
    throw PIX_ERR_PARAM;
}

LONG SDKDriverBaseC::TagGetLength(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLength (wTagID=0x%x)\n", tagId);
    if (tagId != 0) {
        TagOperation(tagId, "TagGetLength");
    }
    LONG count = 0;
    for (const TagListEntry& entry : m_TagList) {
        count += entry.id != 0 ? 1 : 0;
    }
    return count;
}

// A set message for a tag the driver does not have is no error: it only logs, and the message
// goes on to the next module.
void SDKDriverBaseC::TagSet(WORD message, WORD tagId) {
    if (FindTag(tagId) != nullptr) {
        TagOperation(tagId, "the tag set messages");
    }
    const char* operation = message == 0x320   ? "TagSetAscii"
                            : message == 0x321 ? "TagSetLong"
                            : message == 0x322 ? "TagSetRational"
                                               : "TagSetLength";
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s(Can't find tag wTagID=0x%0x)\n", operation, tagId);
}

// Looks the tag up (a missing tag is PIX_ERR_NOTAG, -4502); a present one needs the tag layer.
void SDKDriverBaseC::TagOperation(WORD tagId, const char* operation) {
    GetTag(tagId);
    NotAvailable(operation);
}
