/// @file
/// The three diagnostic channels. Every line goes to the viewer window titled
/// "Mirrlog V2" as WM_COPYDATA, and the call returns whether it got there.
/// With no viewer running, plain messages are dropped, while warnings and
/// errors go to standard error instead: one line each, control bytes replaced
/// by '?', at most kStandardErrorLinesPerSecond lines a second (the rest are
/// counted in a "... N lines suppressed" line).
#pragma once

bool Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
constexpr unsigned kStandardErrorLinesPerSecond = 20;

/// Sends text (with its terminating zero) to the window with this title and
/// class (class may be null). A window that does not answer within
/// kViewerAnswerMilliseconds is left behind, and not waited for again until
/// its late answer has come. Returns false when title is null, no such window
/// exists or it did not take the text in time.
bool SendToViewer(const char* title, const char* text, unsigned long wParam, const char* windowClass);
constexpr unsigned kViewerAnswerMilliseconds = 250;

/// Test hook: every line the three log functions build (prefix, text and line
/// feed) is also handed to capture, whether a viewer runs or not. Null turns
/// it off. Only tests set it.
typedef void (*LogCapture)(const char* line, void* context);
void SetLogCapture(LogCapture capture, void* context);

/// Every error line (its prefix and text, without the line feed, control
/// bytes replaced) is also handed to sink, when it is written on the thread
/// that set the sink: the application shows the errors on its console. Null
/// turns it off.
void SetLogErrorSink(LogCapture sink, void* context);
/// The context of the sink set, null when none is.
void* GetLogErrorSinkContext();
