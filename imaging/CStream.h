/// @file
/// Abstract byte stream. Every typed read and write is built on Read and
/// Write, so a further stream kind only supplies those and the positioning
/// calls. The virtual table order is part of the design and must not change.
#pragma once

#include <cstdint>
#include <string>

/// Abstract byte stream: typed reads and writes built on Read and Write, and positioning. The base of file and memory
/// streams; the virtual table order is fixed.
class CStream {
public:
    CStream() = default;
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    virtual void Reserved();
    virtual ~CStream();
    virtual bool Open(const char* fileName, int32_t mode);
    virtual void Close();
    virtual bool IsEof();
    virtual bool Flush();
    virtual bool IsOpen();
    virtual uint64_t GetSize();
    virtual uint8_t ReadByte();
    virtual uint16_t ReadWord();
    virtual int32_t ReadInt();
    virtual uint32_t ReadDword();
    virtual float ReadFloat();
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual bool ReadLine(std::string& line);
    virtual bool ReadLine(char* buffer, int32_t size);
    virtual int32_t ReadToken(char* buffer, int32_t size);
    virtual int32_t ReadString(std::string& text);
    virtual std::string ReadString();
    virtual int32_t ReadCString(char* buffer, int32_t size);
    virtual int32_t ReadWString(std::u16string& text);
    virtual std::u16string ReadWString();
    virtual int32_t WriteByte(uint8_t value);
    virtual int32_t WriteWord(uint16_t value);
    virtual int32_t WriteInt(int32_t value);
    virtual int32_t WriteDword(uint32_t value);
    virtual int32_t WriteFloat(float value);
    virtual int32_t Write(const void* buffer, int32_t count);
    virtual int32_t WriteLine(const std::string& line);
    virtual int32_t WriteLine(const char* line);
    virtual int32_t WriteToken(const char* token);
    virtual int32_t WriteString(const std::string& text);
    virtual int32_t WriteCString(const char* text);
    virtual int32_t Seek(int64_t offset, int32_t origin);
    virtual int64_t Tell();

protected:
    bool m_open = false;
    /// Set when the last read delivered fewer bytes than asked for.
    bool m_eof = false;
    int32_t m_mode = 0;

private:
    /// Shared by the line, token and C-string readers.
    int32_t ReadUntil(char* buffer, int32_t size, char stop, bool dropCarriageReturn);
};
