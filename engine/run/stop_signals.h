#pragma once

namespace tolvanex {

// Sets up the program's signals, in both programs at their start, before any thread of
// their own begins. SIGXFSZ is ignored, so that a file-size limit surfaces as a failed write.
// The stop signals (kStopSignals) get a handler: a target being rewritten in place is
// finished first, then the named temporary files of the writes under way are removed and the
// program ends with 128 + the signal's number. A stop signal that was ignored when the
// program started (under nohup, or in a script's background job) stays ignored.
void HandleSignals();

// Opens /dev/null on each of standard input, output and error that is closed at the start,
// so that no file the program opens takes their place and gets what is meant for them.
void OpenClosedStandardDescriptors();

}  // namespace tolvanex
