#pragma once
#include <cstddef>

// Root of the framework's classes: no data, no virtual operations (a class
// deleted through a base pointer declares its own virtual destructor).
// Objects are allocated through the memory hooks; the allocation functions
// are non-throwing, so a failing hook makes `new` yield null without running
// a constructor.
class gCBaseObject
{
public:
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    // Placement forms stay available to containers that construct in place.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};
