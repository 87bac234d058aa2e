/// @file
/// The image loader: the registry of picture format handlers, offered to the
/// plug-ins as the service "ImageLoader". One per process.
#pragma once

#include "framework/IService.h"
#include "imaging/CFormat.h"

#include <cstdint>
#include <map>
#include <string>

/// The registry of picture format handlers, offered to the plug-ins as the service "ImageLoader" (GetImageLoader()).
/// One per process; it does not own the handlers.
class CImageLoader : public IService {
public:
    using HandlerMap = std::map<std::string, CFormat*>;

    /// Stores handler under name, replacing an earlier one of that name. The
    /// map does not own the handlers.
    void Register(const std::string& name, CFormat* handler);
    /// The handler registered under name, or null.
    CFormat* GetFormat(const std::string& name) const;
    /// A handler that accepts the file: one whose filter names the file's
    /// extension is preferred, else the first whose CanLoad accepts it.
    CFormat* FindFormatFor(const char* fileName) const;
    /// The handler whose filter names the extension of fileName, or null.
    CFormat* FindFormatByExtension(const char* fileName) const;
    const HandlerMap& Handlers() const { return m_handlers; }

private:
    [[maybe_unused]] int32_t m_reserved = 0;
    HandlerMap m_handlers;
};

/// The one image loader, created on first use and destroyed at process exit.
CImageLoader* GetImageLoader();
