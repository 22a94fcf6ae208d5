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

// Takes a request back, and a wake that no wait took: only for tests, which request a stop or
// wake their own process.
void ClearProcessStopForTests();

// The process's wake event (a HANDLE), made on the first call, never closed: an auto-reset
// event that the folder watch waits on beside the stop event, so that something the waiting
// thread must look at now (the icon's pause) ends its wait, with no changes.
void* ProcessWakeEvent();

// Ends a wait on the wake event (the next one, when none waits), from any thread.
void WakeProcessWaits();

}  // namespace vexa::platform::win32
