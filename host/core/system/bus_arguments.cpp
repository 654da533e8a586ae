/*
 * Reads single arguments out of a call's parameter tuple and turns a wrong one into a sentence for
 * the caller. Each reader fetches its value through child(), copies what it needs, releases the
 * value and only then judges it, so the error returns leak nothing.
 */
#include "core/system/bus_arguments.hpp"

#include <limits>

#include <glib.h>

namespace calmora::system {

Result<GVariant*> BusArguments::child(std::size_t index, const char* name) const {
    // The tuple test comes before the count, because only a container may be asked for its
    // children.
    if (!m_parameters || !g_variant_is_of_type(m_parameters, G_VARIANT_TYPE_TUPLE) ||
        index >= g_variant_n_children(m_parameters))
        return Error{std::string("the argument \"") + name + "\" is missing"};
    // This is a new reference: whoever calls child() has to unref it on every path.
    return g_variant_get_child_value(m_parameters, index);
}

Result<std::int64_t> BusArguments::integer(std::size_t index, const char* name, std::int64_t min,
                                           std::int64_t max) const {
    CALMORA_TRY(value, child(index, name));
    bool known = true;
    bool too_large = false;
    std::int64_t number = 0;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) {
        number = g_variant_get_int64(value);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
        const guint64 unsigned_number = g_variant_get_uint64(value);
        // A uint64 above the int64 maximum cannot be converted, so it is flagged as well as
        // capped. Without the flag, a caller whose `max` is the int64 maximum would accept the
        // capped number as if it had been sent.
        too_large = unsigned_number > static_cast<guint64>(std::numeric_limits<std::int64_t>::max());
        number = too_large ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(unsigned_number);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) {
        number = g_variant_get_int32(value);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        number = g_variant_get_uint32(value);
    } else {
        known = false;
    }
    g_variant_unref(value);
    const std::string bounds = std::to_string(min) + " to " + std::to_string(max);
    if (!known) return Error{std::string("the argument \"") + name + "\" must be a whole number from " + bounds};
    if (too_large || number < min || number > max)
        return Error{std::string("the argument \"") + name + "\" must be from " + bounds + ", not " +
                     (too_large ? std::string("a larger number") : std::to_string(number))};
    return number;
}

Result<std::string> BusArguments::text(std::size_t index, const char* name, std::size_t max_bytes) const {
    CALMORA_TRY(value, child(index, name));
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        g_variant_unref(value);
        return Error{std::string("the argument \"") + name + "\" must be a text"};
    }
    gsize length = 0;
    const char* characters = g_variant_get_string(value, &length);
    // The characters belong to `value`, so they are copied before the unref. The length is in
    // bytes, as is the limit: an "é" in UTF-8 counts as two.
    std::string result(characters, length);
    g_variant_unref(value);
    if (result.size() > max_bytes)
        return Error{std::string("the argument \"") + name + "\" is longer than " + std::to_string(max_bytes) +
                     " bytes"};
    return result;
}

Status BusArguments::empty(std::size_t index, const char* name) const {
    CALMORA_TRY(value, child(index, name));
    // The container test guards the count; a plain value such as an empty string is no container
    // and is refused.
    const bool is_empty = g_variant_is_container(value) && g_variant_n_children(value) == 0;
    g_variant_unref(value);
    if (!is_empty) return Error{std::string("\"") + name + "\" takes no parameter"};
    return ok_status();
}

}  // namespace calmora::system
