/*
 * Implements a file stream over a Win32 handle kept in a reference-counted holder. The stream has
 * a holder at all times, with an invalid handle while closed, so methods test the handle and not
 * the pointer. Open swaps in a new holder; Close empties the current one, after which Open may be
 * called again.
 */
#include "imaging/CFile.h"

#include "platform/Win32File.h"

CFileHandle::~CFileHandle()
{
    CloseNow();
}

// A new holder starts at count 0, so its creator must call AddRef before any Release.
void CFileHandle::Release()
{
    if (--m_refCount <= 0)
        delete this;
}

// Closes the handle at once, whatever the reference count, and marks it invalid so that the
// destructor does not close it a second time.
void CFileHandle::CloseNow()
{
    if (IsValid()) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
}

CFile::CFile() : m_holder(new CFileHandle())
{
    m_holder->AddRef();
}

CFile::~CFile()
{
    m_holder->Release();
}

// Fails if a file is already open, the mode is unknown or the system refuses. The old holder is
// released only after the new handle exists, so a failed open leaves m_holder usable.
bool CFile::Open(const char* fileName, int32_t mode)
{
    if (m_holder->IsValid())
        return false;
    m_mode = mode;
    DWORD access;
    DWORD creation;
    switch (mode) {
    case ModeRead:
        access = GENERIC_READ;
        creation = OPEN_EXISTING;
        break;
    case ModeWrite:
        access = GENERIC_WRITE;
        creation = CREATE_ALWAYS;
        break;
    case ModeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        creation = OPEN_EXISTING;
        break;
    case ModeAppend:
        access = GENERIC_WRITE;
        creation = OPEN_ALWAYS;
        break;
    default:
        return false;
    }
    HANDLE handle = CreateFileA(fileName, access, FILE_SHARE_READ, nullptr, creation,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    auto* holder = new CFileHandle(handle);
    holder->AddRef();
    m_holder->Release();
    m_holder = holder;
    m_open = true;
    // OPEN_ALWAYS keeps existing content and starts at offset 0, so appending needs the move to
    // the end.
    if (mode == ModeAppend)
        Seek(0, 2);
    return true;
}

void CFile::Close()
{
    m_holder->CloseNow();
    m_open = false;
    m_mode = 0;
}

bool CFile::Flush()
{
    if (!m_holder->IsValid())
        return false;
    return FlushFileBuffers(m_holder->Get()) == TRUE;
}

bool CFile::IsOpen()
{
    return m_holder->IsValid();
}

uint64_t CFile::GetSize()
{
    if (!m_holder->IsValid())
        return 0;
    DWORD size = GetFileSize(m_holder->Get(), nullptr);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

uint32_t CFile::Read(void* buffer, uint32_t count)
{
    if (!m_open || !m_holder->IsValid() || (m_mode != ModeRead && m_mode != ModeReadWrite)) {
        m_eof = true;
        return 0;
    }
    m_eof = false;
    DWORD got = 0;
    if (!ReadFile(m_holder->Get(), buffer, count, &got, nullptr)) {
        m_eof = true;
        return 0;
    }
    // Reading exactly up to the last byte does not set m_eof; the next read, which returns 0,
    // does.
    if (got < count)
        m_eof = true;
    return got;
}

int32_t CFile::Write(const void* buffer, int32_t count)
{
    if (!m_holder->IsValid() || m_mode == ModeRead || count <= 0)
        return 0;
    DWORD written = 0;
    if (!WriteFile(m_holder->Get(), buffer, static_cast<DWORD>(count), &written, nullptr))
        return static_cast<int32_t>(written);
    return static_cast<int32_t>(written);
}

int32_t CFile::Seek(int64_t offset, int32_t origin)
{
    if (!m_holder->IsValid())
        return -1;
    DWORD method;
    switch (origin) {
    case 0:
        method = FILE_BEGIN;
        break;
    case 1:
        method = FILE_CURRENT;
        break;
    case 2:
        method = FILE_END;
        break;
    default:
        return -1;
    }
    return static_cast<int32_t>(
        SetFilePointer(m_holder->Get(), static_cast<LONG>(static_cast<uint32_t>(offset)), nullptr, method));
}

int64_t CFile::Tell()
{
    if (!m_holder->IsValid())
        return -1;
    // Moving by 0 from the current position changes nothing and returns the offset.
    DWORD position = SetFilePointer(m_holder->Get(), 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER)
        return -1;
    return static_cast<int64_t>(position);
}

HANDLE CFile::GetHandle()
{
    return m_holder->Get();
}
