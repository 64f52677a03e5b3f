#pragma once

#include <map>
#include <string>
#include <tuple>

// One queued server request as read back from request_queue.db, three maps in this order:
// the row ("id" as decimal text, "kind", "method", "url", "required_at"), the query parameters
// and the form fields.
using RequestQueueMap = std::map<std::string, std::string>;
using RequestQueueEntry = std::tuple<RequestQueueMap, RequestQueueMap, RequestQueueMap>;
