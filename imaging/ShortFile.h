/// @file
/// The readers of pictures and meshes keep what a file that ends early
/// holds (the rest reads as zero) and say so through here: a warning on the
/// diagnostic channel and, while a listener is set, a call to it.
#pragma once

/// reader names the code that noticed, path the file.
void ReportShortFile(const char* reader, const char* path);

/// The program sets a listener while it loads its own data, to repeat the
/// notice where its user sees it. Null turns it off.
typedef void (*ShortFileListener)(const char* path, void* context);
void SetShortFileListener(ShortFileListener listener, void* context);
