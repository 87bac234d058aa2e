/// @file
/// What a plug-in library says it is. Besides GetInterface every plug-in
/// library exports
///
///     extern "C" const char* GetInterfaceKind();
///
/// which names the service its object is registered as: "Renderer", "Sound"
/// or "Input". The loader asks it before it takes the object. The object
/// itself cannot be asked: the three kinds begin with different parts
/// (IService, the sound's own table, the input's event source), so any call
/// through the table of the wanted kind on an object of another kind is
/// already the fault. A library that does not answer, or answers another
/// kind, is refused.
#pragma once

constexpr char kRendererPluginKind[] = "Renderer";
constexpr char kSoundPluginKind[] = "Sound";
constexpr char kInputPluginKind[] = "Input";

/// The second export of a plug-in library.
typedef const char* (*GetInterfaceKindEntry)();

// Defines the export in a plug-in library: VARNEK_PLUGIN_KIND(kRendererPluginKind).
#define VARNEK_PLUGIN_KIND(kind)                                                                                       \
    extern "C" __attribute__((visibility("default"))) const char* GetInterfaceKind()                                   \
    {                                                                                                                  \
        return kind;                                                                                                   \
    }
