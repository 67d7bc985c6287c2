#pragma once
#include <atomic>

class gCString;

// Result codes: 0 success, a positive code for a failure. Codes 0 to 31 have
// fixed texts; any other code is shown as 1, "Generic Failure.".
enum
{
    kErrorStringCount = 32
};
extern const char* const ErrorStrings[kErrorStringCount];

// 1 while an alert of ReportError is open; a report made then, from this or
// any other thread, is dropped. Atomic so that two threads reporting at once
// cannot both take it.
extern std::atomic<long> g_fReportingError;

// Replaces the text with the code's text; a null text is left alone.
void GetErrorString(long code, gCString* text);

// Shows the code's text, and the message on a second line when there is one,
// in a modal alert titled "Error.", with the cursors shown for it and the
// heartbeat stopped until it is dismissed. A report made while another is
// open is dropped. Main thread only.
void ReportError(long code, const gCString& message);
void ReportError(long code);
