/*
 * Checks that gCTrySizing runs a callable that sizes a container and turns its outcome into a
 * code: 0 when it succeeds, 5 when it throws for an impossible length or for lack of memory. In
 * both failures the container must keep its earlier contents.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "gCTrySizing.h"

namespace
{
// An allocator whose every allocation fails, as the system's does when
// memory runs out.
template <class T> struct CFailingAllocator
{
    using value_type = T;
    CFailingAllocator() = default;
    template <class U> CFailingAllocator(const CFailingAllocator<U>&) {}
    T* allocate(size_t) { throw std::bad_alloc(); }
    void deallocate(T*, size_t) {}
    bool operator==(const CFailingAllocator&) const { return true; }
};

TEST(gCTrySizing, AnswersTheSizingsOutcomeAsACode)
{
    struct Case
    {
        const char* name;
        size_t length;
        long result;
        size_t sizeAfter;
    };
    // Serves only to ask for max_size: one element more makes resize throw std::length_error
    // before any allocation is tried.
    std::vector<uint32_t> probe;
    const Case cases[] = {
        {"a length that fits", 64, 0, 64},
        {"a length read as absurd", probe.max_size() + 1, 5, 3},
        {"the largest length there is", SIZE_MAX, 5, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> held{1, 2, 3};
        EXPECT_EQ(gCTrySizing([&] { held.resize(c.length); }), c.result);
        EXPECT_EQ(held.size(), c.sizeAfter);
    }
}

TEST(gCTrySizing, AFailingAllocationAnswers5AndKeepsTheContainer)
{
    std::vector<char16_t, CFailingAllocator<char16_t>> units;
    EXPECT_EQ(gCTrySizing([&] { units.reserve(16); }), 5);
    EXPECT_TRUE(units.empty());

    std::basic_string<char, std::char_traits<char>, CFailingAllocator<char>> text;
    // A hundred characters are too many for the string's internal storage, so assign has to call
    // the failing allocator.
    EXPECT_EQ(gCTrySizing([&] { text.assign(100, 'x'); }), 5);
    EXPECT_TRUE(text.empty());
}
} // namespace
