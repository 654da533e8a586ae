#pragma once
// Errors are values inside the host: a small expected-like type, since std::expected is not in
// the C++20 library that we build with.

#include <string>
#include <utility>
#include <variant>

namespace calmora {

struct Error {
    std::string text;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_storage(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_storage); }
    const T& value() const { return std::get<0>(m_storage); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<1>(m_storage).text; }
    // The failure as a value, to pass on as the failure of another result.
    const Error& error_value() const { return std::get<1>(m_storage); }

private:
    std::variant<T, Error> m_storage;
};

struct Done {};
using Status = Result<Done>;
inline Status ok_status() { return Done{}; }

}  // namespace calmora

// Passing a failure on, in a function that returns a Result of any type:
//   CALMORA_TRY(handle, store.load(path));   // `handle` is the value, or the error is returned
//   CALMORA_TRY_STATUS(store.save(handle));  // for a Status: the error is returned, if any
#define CALMORA_TRY(name, expression)                           \
    auto name##_or_error = (expression);                        \
    if (!name##_or_error) return name##_or_error.error_value(); \
    auto name = std::move(*name##_or_error)

#define CALMORA_TRY_STATUS(expression)                                                                   \
    do {                                                                                                 \
        if (auto calmora_status_ = (expression); !calmora_status_) return calmora_status_.error_value(); \
    } while (false)
