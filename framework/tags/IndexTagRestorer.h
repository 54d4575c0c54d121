// Remembers the values of index tags that an operation moves for a while (the Window tag during
// a two-sided write, every index tag while defaults are set for each window) and puts them back
// when it goes out of scope, also when an error passes through.
#pragma once

#include <windows.h>

#include <vector>

class SDKTagBaseC;

class IndexTagRestorer {
public:
    IndexTagRestorer() = default;
    // Remembers `tag` (when not null).
    explicit IndexTagRestorer(SDKTagBaseC* tag);
    IndexTagRestorer(const IndexTagRestorer&) = delete;
    IndexTagRestorer& operator=(const IndexTagRestorer&) = delete;
    // Puts back what is still remembered. A failure here is only logged, since an error that
    // brought us here must not be replaced.
    ~IndexTagRestorer();

    // Records the tag's current value (element 0).
    void Remember(SDKTagBaseC* tag);
    // Puts the remembered values back now, latest first; a failure is thrown.
    void Restore();

private:
    struct RememberedValue {
        SDKTagBaseC* tag;
        LONG value;
    };
    std::vector<RememberedValue> m_Remembered;
};
