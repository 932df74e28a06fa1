#pragma once

#include <utility>

#include <windows.h>

// Closes a kernel object's handle (a process, an event, a mutex).
struct CloseKernelHandle
{
    void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};

// Owns one Windows handle and closes it on destruction, as UniqueFd does for
// a descriptor; the one owner type for handles in the Windows build. `Close`
// is how this kind of handle is given back (the ICMP helper's has its own).
// Windows marks "no handle" with null or INVALID_HANDLE_VALUE, depending on
// the call: neither is ever closed.
template <typename Close = CloseKernelHandle> class BasicUniqueHandle final
{
public:
    BasicUniqueHandle() noexcept = default;
    explicit BasicUniqueHandle(HANDLE handle) noexcept
        : m_handle(handle)
    { }
    ~BasicUniqueHandle() { reset(); }
    BasicUniqueHandle(BasicUniqueHandle &&other) noexcept
        : m_handle(other.release())
    { }
    BasicUniqueHandle &operator=(BasicUniqueHandle &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    BasicUniqueHandle(const BasicUniqueHandle &) = delete;
    BasicUniqueHandle &operator=(const BasicUniqueHandle &) = delete;

    HANDLE get() const noexcept { return m_handle; }
    bool isValid() const noexcept { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    explicit operator bool() const noexcept { return isValid(); }

    // Gives the handle up without closing it; the caller owns it now.
    [[nodiscard]] HANDLE release() noexcept { return std::exchange(m_handle, nullptr); }

    // Closes the handle held, if any, and takes `handle` instead.
    void reset(HANDLE handle = nullptr) noexcept
    {
        if (isValid())
            Close {}(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle = nullptr;
};

using UniqueHandle = BasicUniqueHandle<>;
