#pragma once
// COM for the UI thread, as a single-threaded apartment, for as long as the object lives.

namespace corvella::win32 {

class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    // False when this thread already runs another apartment model; nothing is undone then.
    bool initialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

} // namespace corvella::win32
