#pragma once

// The owner of whatever the system hands out and wants back: a handle, a descriptor, a
// search, a block of memory. It gives it back when it goes, on every way out of the code
// that holds it, early returns and errors included. Each backend describes its kinds in
// traits of its own; this header knows no system.

#include <utility>

namespace platform {

// Owns one resource of the kind that Traits describes:
//
//     struct Traits {
//         using Type = ...;                     // what the system hands out
//         static Type invalid() noexcept;       // the value that holds nothing
//         static bool valid(Type) noexcept;     // whether a value holds something
//         static void close(Type) noexcept;     // gives a valid value back
//     };
//
// A kind may know more than one value that holds nothing (a kernel handle's null and
// INVALID_HANDLE_VALUE); invalid() is the one an empty owner keeps.
template <class Traits> class Scoped {
public:
    using Type = typename Traits::Type;

    Scoped() noexcept = default;
    explicit Scoped(Type value) noexcept : value_(value) {}
    Scoped(Scoped&& other) noexcept : value_(other.release()) {}
    Scoped& operator=(Scoped&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    ~Scoped() { reset(); }

    Type get() const noexcept { return value_; }
    bool valid() const noexcept { return Traits::valid(value_); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives back what it holds and keeps value instead. Given what it holds already, it
    // keeps it: nothing is given back that is still kept.
    void reset(Type value = Traits::invalid()) noexcept {
        if (value == value_)
            return;
        const Type old = std::exchange(value_, value);
        if (Traits::valid(old))
            Traits::close(old);
    }

    // Lets go of what it holds without giving it back: the caller owns it now, and a
    // result dropped would be a leak.
    [[nodiscard]] Type release() noexcept { return std::exchange(value_, Traits::invalid()); }

    // Where a function that hands out the resource through an argument writes it: what it
    // held is given back first.
    Type* receive() noexcept {
        reset();
        return &value_;
    }

private:
    Type value_ = Traits::invalid();
};

} // namespace platform
