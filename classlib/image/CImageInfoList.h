// CImageInfoList: the strips of one page, in order, each a CImageInfo of the same width and
// layout. It reads and writes bytes across strip boundaries, drops the bytes already used, and
// joins the strips into one image of the whole page.
//
// The list does not own its strips: destroying it leaves them alive. Consume and Join delete
// the strips they use up.
#pragma once

#include "image/CImageInfo.h"

class CImageInfoList {
public:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        CImageInfo* strip = nullptr;
    };

    CImageInfoList() = default;
    CImageInfoList(const CImageInfoList&) = delete;
    CImageInfoList& operator=(const CImageInfoList&) = delete;
    virtual ~CImageInfoList();
    virtual LONG GetCount() const { return m_count; }
    virtual bool IsEmpty() const { return m_count == 0; }

    // The list itself: nodes hold the strips; a node that cannot be allocated is not added.
    Node* AddTail(CImageInfo* strip);
    Node* AddHead(CImageInfo* strip);
    // Unlinks and deletes the node, not its strip.
    void RemoveNode(Node* node);
    Node* GetHeadNode() const { return m_head; }
    Node* GetTailNode() const { return m_tail; }

    LONGLONG GetTotalSize() const;
    LONGLONG GetTotalHeight() const;
    // The node whose buffer holds byte `offset` of the byte view (the strips' buffers one after
    // the other); `offset` becomes relative to that strip. Null past the end.
    Node* FindStrip(LONGLONG* offset) const;
    // Copy between the caller's memory and the byte view; both return the caller's pointer.
    LPVOID Read(LPVOID destination, LONGLONG offset, LONGLONG count) const;
    LPCVOID Write(LPCVOID source, LONGLONG offset, LONGLONG count);
    // Reads the first `count` bytes, then drops them: used-up strips are deleted and the strip
    // in which the bytes end keeps only what follows them.
    void Consume(LPVOID destination, LONGLONG count);

    bool HasSameWidth() const;
    bool HasSameSync() const;
    bool HasSameHeight() const;
    bool HasSameBps() const;
    bool HasSameSpp() const;
    bool HasSameOrder() const;

    // One new image of the whole page, owned by the caller; null for an empty list. Throws
    // PIX_ERR_SOFTWARE for strips that do not fit together, PIX_ERR_NOMEM when the image
    // cannot be allocated.
    CImageInfo* Join();

private:
    template <typename Value>
    bool AllStripsAgree(Value value) const;

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    LONG m_count = 0;
};
