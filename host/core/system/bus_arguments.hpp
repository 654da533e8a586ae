#pragma once
// The one reader of the arguments that calls from the session bus bring to Calmora's own
// objects. GDBus has already checked each argument's type against the introspection data; this
// checks what the type cannot say (ranges, lengths, empty parameter lists), and says in a
// sentence what was wrong, for the caller's error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/result.hpp"

typedef struct _GVariant GVariant;

namespace calmora::system {

class BusArguments {
public:
    // `parameters`: the call's tuple, borrowed for the reader's life.
    explicit BusArguments(GVariant* parameters) : m_parameters(parameters) {}

    // The signed or unsigned integer at `index`, inside [min, max].
    Result<std::int64_t> integer(std::size_t index, const char* name, std::int64_t min, std::int64_t max) const;
    // The text at `index`, of at most `max_bytes`.
    Result<std::string> text(std::size_t index, const char* name, std::size_t max_bytes) const;
    // The array at `index` (of any type) holds nothing: a parameter for an action that takes none.
    Status empty(std::size_t index, const char* name) const;

private:
    Result<GVariant*> child(std::size_t index, const char* name) const;

    GVariant* m_parameters;
};

}  // namespace calmora::system
