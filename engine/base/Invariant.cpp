#include "engine/base/Invariant.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/base/Log.h"

namespace engine {

bool invariantsAbort() {
#ifdef KVLMA_CHECKED
    return true;
#else
    return false;
#endif
}

void invariantBroken(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (invariantsAbort()) {
        // Straight to standard error: a test's log sink may be the one thing that never shows it.
        std::fprintf(stderr, "broken engine invariant: %s\n", buffer);
        std::fflush(stderr);
        std::abort();
    }
    logLine(buffer);
}

}  // namespace engine
