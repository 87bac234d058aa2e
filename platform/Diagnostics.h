/// @file
/// The platform layer's failure reports. The platform writes no log of its
/// own: it formats a line and hands it to the sink the program installs (the
/// framework's log installs one when it is loaded).
#pragma once

/// Takes one report: the text without line feed.
typedef void (*PlatformErrorSink)(const char* line);

/// Null turns the reports off.
void SetPlatformErrorSink(PlatformErrorSink sink);

/// Formats a report (cut at kPlatformReportChars - 1 characters) and hands it
/// to the sink. False when no sink is installed.
bool ReportPlatformError(const char* format, ...) __attribute__((format(printf, 1, 2)));
constexpr unsigned kPlatformReportChars = 5000;
