// What a plug-in library says it is. Besides GetInterface every plug-in
// library exports
//
//     extern "C" const char* GetInterfaceKind();
//
// which names the service its object is registered as: "Renderer", "Sound"
// or "Input". The loader asks it before it takes the object: the three
// objects share no common start, so an object of the wrong kind cannot be
// asked anything through the table of the kind that was wanted. A library
// that does not answer, or answers another kind, is refused.
#pragma once

constexpr char kRendererPluginKind[] = "Renderer";
constexpr char kSoundPluginKind[] = "Sound";
constexpr char kInputPluginKind[] = "Input";

// The second export of a plug-in library.
typedef const char* (*GetInterfaceKindEntry)();

// Defines the export in a plug-in library: VARNEK_PLUGIN_KIND(kRendererPluginKind).
#define VARNEK_PLUGIN_KIND(kind)                                                                                     \
    extern "C" __attribute__((visibility("default"))) const char* GetInterfaceKind() { return kind; }
