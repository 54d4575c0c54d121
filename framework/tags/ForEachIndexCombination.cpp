// The walk over all index combinations of a tag.
#include "tags/ForEachIndexCombination.h"

#include <vector>

#include "tags/IndexTagRestorer.h"
#include "tags/SDKTagBaseC.h"

// Steps a tag's index tags like an odometer and calls the operation at each stop. The values come
// from choices fetched once, before the first move. A tag without index tags gets a single call.
void ForEachIndexCombination(SDKTagBaseC& tag, const std::function<void()>& operation) {
    const LONG indexTagCount = tag.GetIndexTagCount();
    if (indexTagCount == 0) {
        operation();
        return;
    }
    IndexTagRestorer restorer;
    std::vector<SDKTagBaseC*> indexTags;
    std::vector<SDKChoicePtrC> choices;
    for (LONG position = 0; position < indexTagCount; ++position) {
        SDKTagBaseC* indexTag = tag.GetIndexEntry(position).tag;
        restorer.Remember(indexTag);
        indexTags.push_back(indexTag);
        choices.push_back(indexTag->GetChoice());
        // No index tag has been moved at this point.
        if (choices.back()->GetCount() < 1) {
            return;  // an index tag without values selects no value set
        }
    }
    std::vector<LONG> counters(static_cast<size_t>(indexTagCount), 0);
    for (LONG position = 0; position < indexTagCount; ++position) {
        indexTags[position]->SetLong(0, choices[position]->GetLong(0));
    }
    for (;;) {
        operation();
        LONG position = indexTagCount - 1;
        // Carries to the left: with counts 2 and 3, counters 0,2 become 0,3, and the walk goes on
        // at 1,0.
        while (position >= 0 && ++counters[position] >= choices[position]->GetCount()) {
            --position;
        }
        if (position < 0) {
            break;
        }
        indexTags[position]->SetLong(0, choices[position]->GetLong(counters[position]));
        for (LONG later = position + 1; later < indexTagCount; ++later) {
            counters[later] = 0;
            indexTags[later]->SetLong(0, choices[later]->GetLong(0));
        }
    }
    // Called here so that a failure reaches the caller; the destructor would only log it.
    restorer.Restore();
}
