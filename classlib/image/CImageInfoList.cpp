// CImageInfoList: the strips of one page, with a byte view across them and Join.
#include "image/CImageInfoList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "IsisErrorCodes.h"

// RemoveNode moves m_tail back each time, which ends the loop. Only the nodes are freed: strips
// still listed are not deleted here.
CImageInfoList::~CImageInfoList() {
    while (m_tail != nullptr) {
        RemoveNode(m_tail);
    }
}

CImageInfoList::Node* CImageInfoList::AddTail(CImageInfo* strip) {
    // If no node can be allocated, the list stays unchanged and null is returned, so the strip is
    // not in the list.
    Node* node = new (std::nothrow) Node{m_tail, nullptr, strip};
    if (node == nullptr) {
        return nullptr;
    }
    if (m_tail != nullptr) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
    ++m_count;
    return node;
}

CImageInfoList::Node* CImageInfoList::AddHead(CImageInfo* strip) {
    Node* node = new (std::nothrow) Node{nullptr, m_head, strip};
    if (node == nullptr) {
        return nullptr;
    }
    if (m_head != nullptr) {
        m_head->previous = node;
    } else {
        m_tail = node;
    }
    m_head = node;
    ++m_count;
    return node;
}

// The node must belong to this list and is gone after the call, while its strip is left alone. A
// missing neighbour means the node was an end, so m_head or m_tail moves instead.
void CImageInfoList::RemoveNode(Node* node) {
    if (node == nullptr) {
        return;
    }
    if (node->previous != nullptr) {
        node->previous->next = node->next;
    } else {
        m_head = node->next;
    }
    if (node->next != nullptr) {
        node->next->previous = node->previous;
    } else {
        m_tail = node->previous;
    }
    delete node;
    --m_count;
}

LONGLONG CImageInfoList::GetTotalSize() const {
    LONGLONG total = 0;
    for (Node* node = m_head; node != nullptr; node = node->next) {
        total += node->strip->GetSize();
    }
    return total;
}

LONGLONG CImageInfoList::GetTotalHeight() const {
    LONGLONG total = 0;
    for (Node* node = m_head; node != nullptr; node = node->next) {
        total += node->strip->Height();
    }
    return total;
}

// On return the offset counts from the start of the found strip. With strips of 100 and 50 bytes,
// 120 gives the second strip and 20, 100 gives the second strip and 0, and 150 gives null.
CImageInfoList::Node* CImageInfoList::FindStrip(LONGLONG* offset) const {
    Node* node = m_head;
    // A strip whose size equals the remaining offset ends just before it: skip it.
    while (node != nullptr && node->strip->GetSize() <= *offset) {
        *offset -= node->strip->GetSize();
        node = node->next;
    }
    return node;
}

// A range that crosses strips is copied piece by piece. If the strips end before count is reached,
// the rest of the destination stays untouched, and the returned pointer doesn't show it.
LPVOID CImageInfoList::Read(LPVOID destination, LONGLONG offset, LONGLONG count) const {
    if (destination == nullptr || offset < 0) {
        return destination;
    }
    auto target = static_cast<LPBYTE>(destination);
    LONGLONG inStrip = offset;
    for (Node* node = FindStrip(&inStrip); node != nullptr && count > 0; node = node->next) {
        LONGLONG piece = std::min<LONGLONG>(count, node->strip->GetSize() - inStrip);
        if (piece > 0 && node->strip->GetPtr() != nullptr) {
            std::memcpy(target, node->strip->GetPtr() + inStrip, static_cast<size_t>(piece));
            target += piece;
            count -= piece;
        }
        inStrip = 0;
    }
    return destination;
}

// The strips are not enlarged: source bytes beyond the last strip are dropped without a sign to
// the caller.
LPCVOID CImageInfoList::Write(LPCVOID source, LONGLONG offset, LONGLONG count) {
    if (source == nullptr || offset < 0) {
        return source;
    }
    auto from = static_cast<const BYTE*>(source);
    LONGLONG inStrip = offset;
    for (Node* node = FindStrip(&inStrip); node != nullptr && count > 0; node = node->next) {
        LONGLONG piece = std::min<LONGLONG>(count, node->strip->GetSize() - inStrip);
        if (piece > 0 && node->strip->GetPtr() != nullptr) {
            std::memcpy(node->strip->GetPtr() + inStrip, from, static_cast<size_t>(piece));
            from += piece;
            count -= piece;
        }
        inStrip = 0;
    }
    return source;
}

void CImageInfoList::Consume(LPVOID destination, LONGLONG count) {
    // The bytes are copied out before any strip is deleted or moved. A null destination skips the
    // copy but still removes the bytes from the list.
    Read(destination, 0, count);
    LONGLONG inStrip = count;
    Node* holder = FindStrip(&inStrip);
    while (m_head != nullptr && m_head != holder) {
        // RemoveNode frees only the node, so the strip has to be deleted first, while the node
        // still points to it.
        delete m_head->strip;
        RemoveNode(m_head);
    }
    if (holder == nullptr || inStrip == 0) {
        return;
    }
    CImageInfo* strip = holder->strip;
    LONGLONG remaining = strip->GetSize() - inStrip;
    if (strip->GetPtr() != nullptr && remaining > 0) {
        std::memmove(strip->GetPtr(), strip->GetPtr() + inStrip, static_cast<size_t>(remaining));
    }
    LONG lineSync = strip->LineSync();
    // Only whole lines stay: with 750 bytes left and a LineSync of 100 the height becomes 7, and
    // the last 50 bytes belong to no line.
    strip->SetHeight(lineSync > 0 ? static_cast<LONG>(remaining / lineSync) : 0);
}

template <typename Value>
bool CImageInfoList::AllStripsAgree(Value value) const {
    // This also keeps m_head->next from being read in an empty list.
    if (m_count < 2) {
        return true;
    }
    for (Node* node = m_head->next; node != nullptr; node = node->next) {
        if (value(*node->strip) != value(*m_head->strip)) {
            return false;
        }
    }
    return true;
}

bool CImageInfoList::HasSameWidth() const {
    return AllStripsAgree([](const CImageInfo& strip) { return strip.Width(); });
}

bool CImageInfoList::HasSameSync() const {
    return AllStripsAgree([](const CImageInfo& strip) { return strip.Sync(); });
}

bool CImageInfoList::HasSameHeight() const {
    return AllStripsAgree([](const CImageInfo& strip) { return strip.Height(); });
}

bool CImageInfoList::HasSameBps() const {
    return AllStripsAgree([](const CImageInfo& strip) { return strip.Bps(); });
}

bool CImageInfoList::HasSameSpp() const {
    return AllStripsAgree([](const CImageInfo& strip) { return strip.Spp(); });
}

bool CImageInfoList::HasSameOrder() const {
    return AllStripsAgree([](const CImageInfo& strip) { return strip.RGBOrder(); });
}

CImageInfo* CImageInfoList::Join() {
    // Lines are joined as raw bytes, so everything that fixes a line's layout has to match. Height
    // may differ from strip to strip.
    if (!HasSameWidth() || !HasSameSync() || !HasSameBps() || !HasSameSpp() || !HasSameOrder()) {
        throw static_cast<int>(PIX_ERR_SOFTWARE);
    }
    if (IsEmpty()) {
        return nullptr;
    }
    const CImageInfo& head = *m_head->strip;
    LONGLONG totalHeight = GetTotalHeight();
    if (totalHeight > INT32_MAX) {
        throw static_cast<int>(PIX_ERR_SOFTWARE);
    }
    auto* joined = new CImageInfo(head.Width(), head.Sync(), static_cast<LONG>(totalHeight),
                                  head.Bps(), head.Spp(), head.RGBOrder());
    LONGLONG totalSize = GetTotalSize();
    // Consume copies up to totalSize bytes, so a mismatch would overrun the new buffer or leave
    // part of it unfilled.
    if (totalSize != joined->GetSize()) {
        delete joined;
        throw static_cast<int>(PIX_ERR_SOFTWARE);
    }
    joined->SetResolution(head.XResolution(), head.YResolution());
    joined->MarkNegative(head.IsNegative());
    // This deletes every strip, including the one head refers to, so head must not be used
    // afterwards. The list is left empty, and the caller receives the joined image to own.
    Consume(joined->GetPtr(), totalSize);
    return joined;
}
