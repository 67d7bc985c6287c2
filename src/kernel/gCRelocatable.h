#pragma once
#include <type_traits>

// The containers move their elements as raw bytes. A type may live in them
// when such a move leaves a valid object: every trivially copyable type, and
// the classes that declare it by specialising this trait (a string holds a
// buffer pointer and two counts, nothing that points back into itself).
template <class T> struct gCRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>>
{
};

template <class T> inline constexpr bool gCRelocatable_v = gCRelocatable<T>::value;
