// The two stores beside the memory block: a list of stores (bands appended without a copy,
// a consuming read that frees each block once read) and a temporary file (prefix "CA", deleted
// with the store) that holds the part of a long page beyond 64 MiB.
#pragma once

#include <list>
#include <string>

#include "blocks/CQorMemoryBlock.h"

class CQorListStore : public CQorStore {
public:
    CQorListStore() = default;
    ~CQorListStore() override;

    int GetType() const override { return 2; }
    DWORD Read(void* destination, DWORD count) override;
    DWORD Write(const void* source, DWORD count) override;
    DWORD ConsumingRead(void* destination, DWORD count) override;
    // Larger: one memory block for the difference; smaller: blocks trimmed from the end.
    bool SetSize(DWORD size) override;
    DWORD GetSize() const override;
    DWORD Tell() const override { return m_dwPosition; }
    bool Seek(LONGLONG offset, int origin, DWORD* moved = nullptr) override;
    // One memory block: its buffer; otherwise every block is first merged into one.
    BYTE* GetBuffer() override;
    // Links the store as the last block (an empty one is deleted).
    bool Append(CQorStore* other) override;
    CQorStore* DetachFirstChunk() override;
    std::size_t BlockCount() const { return m_Blocks.size(); }
    const std::list<CQorStore*>& Blocks() const { return m_Blocks; }

private:
    // Reads or writes across the blocks from the position.
    DWORD Transfer(BYTE* destination, const BYTE* source, DWORD count);

    std::list<CQorStore*> m_Blocks;
    DWORD m_dwPosition = 0;
};

class CQorFileStore : public CQorStore {
public:
    CQorFileStore() = default;
    ~CQorFileStore() override;

    int GetType() const override { return 3; }
    DWORD Read(void* destination, DWORD count) override;
    DWORD Write(const void* source, DWORD count) override;
    // Delivers nothing: a file store is never consumed.
    DWORD ConsumingRead(void* destination, DWORD count) override;
    // Creates the file on first use; records the logical size and seeks to the start.
    bool SetSize(DWORD size) override;
    DWORD GetSize() const override { return m_dwSize; }
    DWORD Tell() const override { return m_dwPosition; }
    bool Seek(LONGLONG offset, int origin, DWORD* moved = nullptr) override;
    BYTE* GetBuffer() override { return nullptr; }
    // The other store's bytes are written behind the end.
    bool Append(CQorStore* other) override;
    CQorStore* DetachFirstChunk() override { return nullptr; }
    const std::string& FileName() const { return m_FileName; }

private:
    bool Open();

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::string m_FileName;
    DWORD m_dwSize = 0;
    DWORD m_dwPosition = 0;
    DWORD m_dwUnflushed = 0;
};
