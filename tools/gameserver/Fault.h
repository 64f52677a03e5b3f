#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// A scripted misbehaviour of one endpoint, for tests of the game's failure paths.
//
// - delay: the answer waits this long (the endpoint's work runs after the wait).
// - stall: the request is accepted and not answered: not one byte goes back until stallLimit has
//   passed or the server stops. Then a "200 OK" head promising a one-byte body goes out and the
//   connection is dropped before the body, so the client sees a transport failure after the 200
//   head, not an error status (a status setting given with stall does not change the 200). The
//   endpoint's work never runs.
// - status / body Html, Empty, Binary, Custom: the answer is replaced. The endpoint's work does not
//   run (nothing is stored, nothing queued is delivered). A status without a body kind answers a
//   small HTML error page.
// - body Truncated, Disconnect: the endpoint's work runs and its real answer is damaged on the
//   way: Truncated sends the first half of the body as a complete answer (its length honest),
//   Disconnect promises the whole body, sends half and closes the connection.
namespace gameserver {

enum class BodyFault {
    None,        // the endpoint's own body
    Html,        // an HTML page, as a proxy or captive portal would send
    Empty,       // an empty body
    Binary,      // bytes that are neither JSON nor text
    Custom,      // Fault::customBody, verbatim
    Truncated,   // the first half of the real body, with an honest length
    Disconnect,  // the real body's length promised, half of it sent, connection closed
};

struct Fault {
    std::chrono::milliseconds delay{0};
    bool stall = false;
    std::chrono::milliseconds stallLimit{30'000};
    int status = 0;  // 0 keeps the endpoint's own status
    BodyFault body = BodyFault::None;
    std::string customBody;
    std::string contentType;  // for Custom; empty gives "application/json"
    int remaining = -1;       // how many requests it applies to; -1 until cleared

    bool replacesAnswer() const {
        return status != 0 || body == BodyFault::Html || body == BodyFault::Empty || body == BodyFault::Binary ||
               body == BodyFault::Custom;
    }
};

// Reads a fault from the program's flag syntax: comma-separated settings such as
// "delay=500", "stall", "stall=2000", "status=500", "body=html|empty|binary|truncated|disconnect",
// "custom=<text>" (must come last: it takes the rest), "times=3". Returns nothing for bad text.
std::optional<Fault> parseFault(std::string_view text, std::string* error = nullptr);

std::string_view bodyFaultName(BodyFault body);

}  // namespace gameserver
