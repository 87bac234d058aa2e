/*
 * Keeps picture format handlers by name and picks one for a file name. A search by extension goes
 * through the handlers' filters, and FindFormatFor accepts its result only if CanLoad agrees, then
 * falls back to asking the handlers in name order. Both searches call through every stored pointer
 * they reach, so a null handler must not be registered.
 */
#include "imaging/CImageLoader.h"

#include <cctype>
#include <cstring>

namespace {

// Whether the filter ("*.tga") names the extension of fileName.
bool FilterMatches(const char* filter, const char* fileName)
{
    if (!filter || !fileName || strncmp(filter, "*.", 2) != 0)
        return false;
    // The dot stays in the compared text, so "*.tga" matches "a.TGA" but not "atga".
    const char* ext = filter + 1; // ".tga"
    size_t extLength = strlen(ext);
    size_t nameLength = strlen(fileName);
    // A bare ".tga" is refused, and the unsigned subtraction below cannot wrap.
    if (nameLength <= extLength)
        return false;
    const char* tail = fileName + nameLength - extLength;
    for (size_t i = 0; i < extLength; ++i)
        if (tolower(static_cast<unsigned char>(tail[i])) != tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

} // namespace

void CImageLoader::Register(const std::string& name, CFormat* handler)
{
    m_handlers[name] = handler;
}

CFormat* CImageLoader::GetFormat(const std::string& name) const
{
    auto it = m_handlers.find(name);
    return it == m_handlers.end() ? nullptr : it->second;
}

CFormat* CImageLoader::FindFormatByExtension(const char* fileName) const
{
    for (const auto& entry : m_handlers)
        if (FilterMatches(entry.second->GetFilter(), fileName))
            return entry.second;
    return nullptr;
}

CFormat* CImageLoader::FindFormatFor(const char* fileName) const
{
    if (CFormat* byName = FindFormatByExtension(fileName); byName && byName->CanLoad(fileName))
        return byName;
    // A file with a misleading extension can still find its handler here.
    for (const auto& entry : m_handlers)
        if (entry.second->CanLoad(fileName))
            return entry.second;
    return nullptr;
}

CImageLoader* GetImageLoader()
{
    // Handlers register during static construction, in any order relative
    // to this file, so the loader is made on first use.
    static CImageLoader loader;
    return &loader;
}
