/*
 * Tests for SharedLibrary, which loads a shared object by file name and binds named functions into
 * typed pointers. bind sets the pointer to null whenever the library or the symbol is missing.
 * error() keeps the message about the first failure and is empty when everything succeeded.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/SharedLibrary.hpp"

using platform::SharedLibrary;

TEST(SharedLibrary, BindsTheFunctionsOfALibraryLoadedByItsName) {
    SharedLibrary library("libm.so.6");
    decltype(&::cos) cosine = nullptr;
    library.bind(cosine, "cos");
    ASSERT_TRUE(cosine);
    EXPECT_EQ(library.error(), "");
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamedInTheErrorAndBindsNothing) {
    SharedLibrary missing("libquillmere-no-such-library.so.7");
    // The pointer starts non-null, so the expectation below shows that bind clears it rather than
    // leaving it untouched.
    decltype(&::cos) cosine = &::cos;
    missing.bind(cosine, "cos");
    EXPECT_EQ(cosine, nullptr);
    EXPECT_NE(missing.error().find("libquillmere-no-such-library.so.7 cannot be loaded"), std::string::npos)
        << missing.error();

    // The first missing function is the one named; later ones that exist
    // still bind, and the error stays.
    SharedLibrary maths("libm.so.6");
    decltype(&::cos) absent = &::cos;
    maths.bind(absent, "quillmere_no_such_function");
    // This succeeds even after the failed bind, but the error below still names the first missing
    // symbol.
    maths.bind(cosine, "cos");
    EXPECT_EQ(absent, nullptr);
    EXPECT_TRUE(cosine);
    EXPECT_EQ(maths.error(), "libm.so.6 has no quillmere_no_such_function");
}
