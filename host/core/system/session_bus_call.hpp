#pragma once
// One method call on the session bus whose only answer of interest is whether it succeeded: the
// bus is reached first (asynchronously), then the method is called.

#include <functional>
#include <string>

#include "shared/result.hpp"

typedef struct _GCancellable GCancellable;
typedef struct _GVariant GVariant;

namespace calmora::system {

struct SessionBusCall {
    std::string destination;
    std::string object_path;
    std::string interface;
    std::string method;
    GVariant* parameters = nullptr;  // a floating reference is taken over
    std::string reply_type;          // the reply's signature, e.g. "(u)"; empty: any
};

// `done` runs on the main context with the outcome: a missing session bus or a refused call
// arrives as an error with the bus's message. Once `cancellable` is cancelled `done` never runs.
void call_on_session_bus(SessionBusCall call, GCancellable* cancellable, std::function<void(Status)> done);

}  // namespace calmora::system
