/*
 * Builds typed and text input and output on the Read and Write of a derived class; the defaults
 * here for opening, seeking, size and writing do nothing and report false or 0. Numbers pass in
 * the machine's own byte order. The text readers stop on m_eof, so a derived Read must set it when
 * it delivers less than requested, or ReadLine would never end.
 */
#include "imaging/CStream.h"

#include <cstring>

void CStream::Reserved() {}
CStream::~CStream() = default;
bool CStream::Open(const char*, int32_t)
{
    return false;
}
void CStream::Close()
{
    m_open = false;
}
bool CStream::IsEof()
{
    return m_eof;
}
bool CStream::Flush()
{
    return false;
}
bool CStream::IsOpen()
{
    return false;
}
uint64_t CStream::GetSize()
{
    return 0;
}

// A failed read yields 0, just like a stored zero byte; only m_eof tells them apart.
uint8_t CStream::ReadByte()
{
    uint8_t value = 0;
    return Read(&value, 1) == 1 ? value : 0;
}

uint16_t CStream::ReadWord()
{
    uint16_t value = 0;
    return Read(&value, 2) == 2 ? value : 0;
}

int32_t CStream::ReadInt()
{
    int32_t value = 0;
    return Read(&value, 4) == 4 ? value : 0;
}

uint32_t CStream::ReadDword()
{
    uint32_t value = 0;
    return Read(&value, 4) == 4 ? value : 0;
}

float CStream::ReadFloat()
{
    float value = 0.0f;
    return Read(&value, 4) == 4 ? value : 0.0f;
}

bool CStream::ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        uint8_t c = ReadByte();
        // The flag is tested before the byte is used, as that byte is not data. A last line
        // without a line feed still counts: "abc" at the end returns true, and the next call
        // false.
        if (m_eof)
            return !line.empty();
        if (c == 10)
            return true;
        if (c != 13)
            line.push_back(static_cast<char>(c));
    }
}

// Returns the stored characters plus the terminator, so an empty field gives 1 and an unusable
// buffer 0. Reading "ab;" into 8 bytes stores "ab" and returns 3; "abcd" into 3 bytes also stores
// "ab", and the "c" is lost. With ';' as the stop, a line feed ends the field too.
int32_t CStream::ReadUntil(char* buffer, int32_t size, char stop, bool dropCarriageReturn)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    int32_t stored = 0;
    char c = static_cast<char>(ReadByte());
    // A full buffer still consumes the byte read last; it is dropped.
    while (!m_eof && stored < size - 1 && c != stop && !(stop == ';' && c == 10)) {
        if (!(dropCarriageReturn && c == 13))
            buffer[stored++] = c;
        c = static_cast<char>(ReadByte());
    }
    buffer[stored] = 0;
    return stored + 1;
}

// Returns true even at the end of the stream, unlike the std::string overload, so loops over lines
// must check IsEof.
bool CStream::ReadLine(char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return false;
    ReadUntil(buffer, size, 10, true);
    return true;
}

int32_t CStream::ReadToken(char* buffer, int32_t size)
{
    return ReadUntil(buffer, size, ';', true);
}

int32_t CStream::ReadCString(char* buffer, int32_t size)
{
    return ReadUntil(buffer, size, 0, false);
}

int32_t CStream::ReadString(std::string& text)
{
    text.clear();
    int32_t count = ReadInt();
    // The count comes from the file: reserve no more than the stream can hold.
    uint64_t size = GetSize();
    // A count above the stream size only skips the reservation; the loop below still ends at
    // m_eof.
    if (count > 0 && static_cast<uint64_t>(count) <= size)
        text.reserve(static_cast<size_t>(count));
    int32_t appended = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t c = ReadByte();
        if (m_eof)
            break;
        text.push_back(static_cast<char>(c));
        ++appended;
    }
    return appended;
}

std::string CStream::ReadString()
{
    std::string text;
    ReadString(text);
    return text;
}

int32_t CStream::ReadWString(std::u16string& text)
{
    text.clear();
    int32_t count = ReadInt();
    uint64_t size = GetSize();
    // Each unit takes two bytes, so 10 units need a size of at least 20. The count is widened
    // before doubling, which keeps the product from overflowing.
    if (count > 0 && static_cast<uint64_t>(count) * 2 <= size)
        text.reserve(static_cast<size_t>(count));
    int32_t appended = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t unit = ReadWord();
        // A single byte left at the end makes no unit and is dropped.
        if (m_eof)
            break;
        text.push_back(static_cast<char16_t>(unit));
        ++appended;
    }
    return appended;
}

std::u16string CStream::ReadWString()
{
    std::u16string text;
    ReadWString(text);
    return text;
}

int32_t CStream::WriteByte(uint8_t value)
{
    return Write(&value, 1);
}
int32_t CStream::WriteWord(uint16_t value)
{
    return Write(&value, 2);
}
int32_t CStream::WriteInt(int32_t value)
{
    return Write(&value, 4);
}
int32_t CStream::WriteDword(uint32_t value)
{
    return Write(&value, 4);
}
int32_t CStream::WriteFloat(float value)
{
    return Write(&value, 4);
}
int32_t CStream::Write(const void*, int32_t)
{
    return 0;
}

int32_t CStream::WriteLine(const std::string& line)
{
    int32_t written = Write(line.data(), static_cast<int32_t>(line.size()));
    static const char kLineEnd[2] = {13, 10};
    return written + Write(kLineEnd, 2);
}

int32_t CStream::WriteLine(const char* line)
{
    int32_t written = 0;
    if (line != nullptr)
        written = Write(line, static_cast<int32_t>(strlen(line)));
    static const char kLineEnd[2] = {13, 10};
    return written + Write(kLineEnd, 2);
}

// A null or empty token still writes its separator, so the fields after it keep their place for
// ReadToken.
int32_t CStream::WriteToken(const char* token)
{
    int32_t length = 0;
    if (token != nullptr && token[0] != 0) {
        length = static_cast<int32_t>(strlen(token));
        Write(token, length);
    }
    return length + WriteByte(';');
}

// Writes a four-byte length and then the bytes without a terminator, the layout ReadString
// expects: "ab" takes six bytes.
int32_t CStream::WriteString(const std::string& text)
{
    int32_t written = WriteInt(static_cast<int32_t>(text.size()));
    return written + Write(text.data(), static_cast<int32_t>(text.size()));
}

// The terminating zero is what ReadCString stops at; null is written like an empty text.
int32_t CStream::WriteCString(const char* text)
{
    int32_t length = 0;
    if (text != nullptr && text[0] != 0) {
        length = static_cast<int32_t>(strlen(text));
        Write(text, length);
    }
    return length + WriteByte(0);
}

int32_t CStream::Seek(int64_t, int32_t)
{
    return 0;
}
int64_t CStream::Tell()
{
    return 0;
}
