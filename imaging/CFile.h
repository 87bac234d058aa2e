/// @file
/// File stream on the platform's file handles.
#pragma once

#include "imaging/CStream.h"
#include "platform/SystemTypes.h"

// Reference-counted owner of one file handle; closes it when the last
// reference goes.
/// A platform file handle shared by reference count between the file streams that use it; the last Release closes it.
class CFileHandle {
public:
    explicit CFileHandle(varnek::FileHandle handle = varnek::InvalidFileHandle()) : m_handle(handle) {}
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    virtual ~CFileHandle();

    void AddRef() { ++m_refCount; }
    /// Destroys the holder when this was the last reference.
    void Release();

    varnek::FileHandle Get() const { return m_handle; }
    bool IsValid() const { return m_handle != varnek::InvalidFileHandle(); }
    void CloseNow();

private:
    int32_t m_refCount = 0;
    varnek::FileHandle m_handle;
};

/// File stream on the platform's file handles: open, read, write, seek. The stream owns its reference to the handle and
/// closes it when the last reference goes.
class CFile : public CStream {
public:
    /// Open modes.
    enum : int32_t {
        ModeRead = 1,
        ModeWrite = 2,
        ModeReadWrite = 3,
        ModeAppend = 4
    };

    CFile();
    ~CFile() override;

    bool Open(const char* fileName, int32_t mode) override;
    void Close() override;
    bool Flush() override;
    bool IsOpen() override;
    uint64_t GetSize() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;
    virtual varnek::FileHandle GetHandle();

private:
    CFileHandle* m_holder;
};
