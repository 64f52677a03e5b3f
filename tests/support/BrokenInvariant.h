#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/Invariant.h"
#include "tests/support/LogCapture.h"

namespace kvlma::test {

// Runs a call that breaks an engine invariant. A checked build must stop on it with the message
// (the call runs in a child process, so nothing of it reaches this one); another build runs it
// here, where the engine logs the message, and the test goes on to check what the engine did.
// `message` is a plain piece of the message (no regular-expression characters).
inline void expectBrokenInvariant(const std::function<void()>& call, const std::string& message) {
    if (engine::invariantsAbort()) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(call(), "broken engine invariant: .*" + message);
    } else {
        LogCapture log;
        call();
        EXPECT_TRUE(log.contains(message)) << "not logged: " << message;
    }
}

}  // namespace kvlma::test
