/*
 * Loads the C maths library through the module loader and calls a function found in it; an unknown
 * or empty name, a null module and a missing file each give null.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "CDlModuleLoaderService.h"

TEST(CDlModuleLoaderService, LoadsFindsAndRefuses)
{
    CDlModuleLoaderService loader;
    void* module = loader.Load("libm.so.6");
    ASSERT_NE(module, nullptr);
    // Symbol's result carries no signature, so the cast must match cos exactly.
    auto cosine = reinterpret_cast<double (*)(double)>(loader.Symbol(module, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(loader.Symbol(module, "no_such_function_here"), nullptr);
    EXPECT_EQ(loader.Symbol(module, ""), nullptr);
    EXPECT_EQ(loader.Symbol(nullptr, "cos"), nullptr);
    loader.Unload(module);
    loader.Unload(nullptr);
    EXPECT_EQ(loader.Load("/nowhere/Gone.plugin/plugin.so"), nullptr);
    EXPECT_EQ(loader.Load(""), nullptr);
}
