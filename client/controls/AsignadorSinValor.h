#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace controles {

// An allocator whose containers leave new elements of trivial types without a value: a picture buffer that is
// written whole right after it is made (tens of megabytes for a large picture) is not first filled with zeros.
// Elements given a value (assign, resize with a value, push_back) get it as usual.
template <typename T, typename Base = std::allocator<T>> class AsignadorSinValor : public Base
{
public:
    template <typename U> struct rebind
    {
        using other = AsignadorSinValor<U, typename std::allocator_traits<Base>::template rebind_alloc<U>>;
    };

    using Base::Base;

    template <typename U> void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        std::allocator_traits<Base>::construct(static_cast<Base &>(*this), p, std::forward<Args>(args)...);
    }
};

} // namespace controles
