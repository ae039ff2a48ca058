#pragma once

namespace tolvanex {

// Sets up the program's signals, in both programs at their start, before any thread of
// their own begins. SIGXFSZ is ignored, so that a file-size limit surfaces as a failed write.
// The stop signals (kStopSignals) get a handler: a target being rewritten in place is
// finished first, then the named temporary files of the writes under way are removed and the
// program ends with 128 + the signal's number.
void HandleSignals();

}  // namespace tolvanex
