// The liveness token a nested loop asks after each heartbeat.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "CLifeToken.h"

TEST(CLifeToken, ACheckSeesItsOwnObjectGoAndNoOtherOne)
{
    struct SObject
    {
        CLifeToken life;
    };
    auto first = std::make_unique<SObject>();
    std::optional<SObject> copy(*first);
    const CLifeToken::CCheck ofFirst = first->life.Check();
    const CLifeToken::CCheck ofCopy = copy->life.Check();
    EXPECT_TRUE(ofFirst());
    // A copy is another object: the original's going says nothing of it.
    first.reset();
    EXPECT_FALSE(ofFirst());
    EXPECT_TRUE(ofCopy());
    // Assigning keeps an object's own token.
    SObject other;
    *copy = other;
    EXPECT_TRUE(ofCopy());
    copy.reset();
    EXPECT_FALSE(ofCopy());
    // A check made from nothing stands for nothing that lives.
    EXPECT_FALSE(CLifeToken::CCheck()());
}
