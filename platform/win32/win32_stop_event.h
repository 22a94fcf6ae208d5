#pragma once
// The process's stop event: a manual-reset event that every request to stop sets (the console
// control handler, the notification-area icon's Quit), so that a wait can end as soon as one
// comes instead of at its next look (the folder watch waits on it beside its changes). Once
// set it stays set: a request to stop is never taken back.

namespace vexa::platform::win32 {

// The event (a HANDLE), made on the first call; never closed.
void* ProcessStopEvent();

// Sets the flag that StopRequests::Requested reads and the event, from any thread.
void RequestProcessStop();

// Whether a request to stop came (RequestProcessStop was called).
bool ProcessStopRequested();

// Takes a request back: only for tests, which request a stop in their own process.
void ClearProcessStopForTests();

}  // namespace vexa::platform::win32
