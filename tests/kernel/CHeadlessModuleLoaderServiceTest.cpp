/*
 * Registers a module under a path with a table of symbols, then loads, queries and unloads it
 * through the installed service while the open count follows along.
 */
#include <gtest/gtest.h>

#include "CHeadlessModuleLoaderService.h"
#include "CModuleLoaderService.h"
#include "CScopedService.h"

namespace
{
int Answer()
{
    return 42;
}
} // namespace

TEST(CHeadlessModuleLoaderService, LoadsOnlyWhatItWasGivenAndFailsOnRequest)
{
    CHeadlessModuleLoaderService loader;
    const CScopedService<CModuleLoaderService> scope(&loader);
    CModuleLoaderService* current = CModuleLoaderService::Current();
    ASSERT_EQ(current, &loader);
    // The function travels as void* and must be cast back to its exact type, int (*)(), before it
    // is called.
    loader.AddModule("/a/One.plugin/plugin.so", {{"Answer", reinterpret_cast<void*>(&Answer)}});

    EXPECT_EQ(current->Load("/a/Two.plugin/plugin.so"), nullptr);
    void* module = current->Load("/a/One.plugin/plugin.so");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(loader.OpenCount(), 1);
    auto answer = reinterpret_cast<int (*)()>(current->Symbol(module, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(current->Symbol(module, "Question"), nullptr);
    current->Unload(module);
    EXPECT_EQ(loader.OpenCount(), 0);

    loader.SetFailLoads(true);
    // This path loaded a moment ago, so only the switch can cause the null. A failed load must not
    // raise the open count.
    EXPECT_EQ(current->Load("/a/One.plugin/plugin.so"), nullptr);
    EXPECT_EQ(loader.OpenCount(), 0);
}
