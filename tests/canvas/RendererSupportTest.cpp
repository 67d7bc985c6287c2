// The renderer's shared pieces: a fill of words sets exactly the words it is
// given, whatever their count beside its stores of four.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RendererSupport.h"

namespace
{
TEST(RendererSupportTest, FillWordsSetsTheWordsGivenAndNoOthers)
{
    // Counts below, at and past a store's four, from every start within one.
    for (size_t start = 0; start < 4; ++start)
        for (size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 13u, 4096u, 4099u})
        {
            std::vector<uint32_t> words(start + n + 4, 0xA5A5A5A5u);
            RendererSupport::FillWords(words.data() + start, n, 0x01FF7F00u);
            for (size_t i = 0; i < words.size(); ++i)
                ASSERT_EQ(words[i], i >= start && i < start + n ? 0x01FF7F00u : 0xA5A5A5A5u)
                    << n << " words from " << start << ", word " << i;
        }
}
} // namespace
