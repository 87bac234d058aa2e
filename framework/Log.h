// The three diagnostic channels. Every line goes to the viewer window titled
// "Mirrlog V2" as WM_COPYDATA; with no viewer running the line is dropped and
// the call returns false.
#pragma once

bool Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends text (with its terminating zero) to the window with this title and
// class (class may be null). Returns false when title is null or no such
// window exists.
bool SendToViewer(const char* title, const char* text, unsigned long wParam, const char* windowClass);

// Test hook: every line the three log functions build (prefix, text and line
// feed) is also handed to capture, whether a viewer runs or not. Null turns
// it off. Only tests set it.
typedef void (*LogCapture)(const char* line, void* context);
void SetLogCapture(LogCapture capture, void* context);
