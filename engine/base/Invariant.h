#pragma once

// Broken engine invariants: a programming error in the caller (a release with no reference left, a
// child given to a second parent, a frame stepped from inside a frame...), never bad data, which
// keeps its own clear error.
//
// Checked builds (KVLMA_CHECKED: the debug and tsan presets, or any Debug build) stop the process
// at once with the message on standard error, so the test or the sanitizer run that broke one
// fails right there. Other builds log the message and go on as they always have (mostly by
// refusing the call).
namespace engine {

// Whether this build aborts on a broken invariant.
bool invariantsAbort();

// Reports a broken invariant: aborts in a checked build, else logs it.
void invariantBroken(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
