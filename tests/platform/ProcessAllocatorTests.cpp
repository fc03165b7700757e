// With QLM_MIMALLOC every program of the project allocates through mimalloc:
// malloc and new in its own code, the C library's own allocations, and the
// libraries it loads later with dlopen. mimalloc is looked up in the process
// rather than called by name, so this program keeps it only as the build
// links it into every executable (even where the linker drops libraries
// nothing references).

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SharedLibrary.hpp"

namespace {

#if QLM_MIMALLOC

using InHeap = bool(const void*);

/// mimalloc's own test whether a pointer is one of its blocks, looked up in
/// the libraries the program was started with; null when it is not there.
InHeap* mimallocHeapTest() {
    return reinterpret_cast<InHeap*>(dlsym(RTLD_DEFAULT, "mi_is_in_heap_region"));
}

struct Allocation {
    const char* name;
    std::function<void*()> allocate;
    std::function<void(void*)> release;
};

struct alignas(64) Aligned {
    char bytes[64];
};

TEST(ProcessAllocator, EveryWayTheProcessAllocatesGoesThroughMimalloc) {
    InHeap* inHeap = mimallocHeapTest();
    ASSERT_NE(inHeap, nullptr) << "libmimalloc is not loaded with the program";

    // A library the program does not link but loads when it first needs it
    // (URL fetches); its own malloc calls are what is checked.
    platform::SharedLibrary curl("libcurl.so.4");
    char* (*escape)(const char*, int) = nullptr;
    void (*curlFree)(void*) = nullptr;
    curl.bind(escape, "curl_escape");
    curl.bind(curlFree, "curl_free");
    ASSERT_EQ(curl.error(), "");

    const std::vector<Allocation> allocations{
        {"malloc", [] { return std::malloc(24); }, [](void* p) { std::free(p); }},
        {"calloc", [] { return std::calloc(3, 8); }, [](void* p) { std::free(p); }},
        {"realloc", [] { return std::realloc(std::malloc(8), 4096); }, [](void* p) { std::free(p); }},
        {"large malloc", [] { return std::malloc(8 << 20); }, [](void* p) { std::free(p); }},
        {"new", [] { return static_cast<void*>(new std::string(40, 'x')); },
         [](void* p) { delete static_cast<std::string*>(p); }},
        {"new[]", [] { return static_cast<void*>(new int[100]); }, [](void* p) { delete[] static_cast<int*>(p); }},
        {"aligned new", [] { return static_cast<void*>(new Aligned); },
         [](void* p) { delete static_cast<Aligned*>(p); }},
        {"strdup (inside the C library)", [] { return static_cast<void*>(strdup("quillmere")); },
         [](void* p) { std::free(p); }},
        {"a library loaded with dlopen", [&] { return static_cast<void*>(escape("a b", 0)); },
         [&](void* p) { curlFree(p); }},
    };
    for (const auto& allocation : allocations) {
        void* p = allocation.allocate();
        ASSERT_NE(p, nullptr) << allocation.name;
        EXPECT_TRUE(inHeap(p)) << allocation.name << " did not allocate through mimalloc";
        allocation.release(p);
    }
}

TEST(ProcessAllocator, TheHeapTestTellsTheCLibrarysOwnBlocksApart) {
    // The C library's allocator is still in the process (its malloc, looked
    // up in it alone); a block of it is not mimalloc's, so the test above
    // fails where the C library's malloc serves the program.
    InHeap* inHeap = mimallocHeapTest();
    ASSERT_NE(inHeap, nullptr) << "libmimalloc is not loaded with the program";
    platform::SharedLibrary libc("libc.so.6");
    void* (*glibcMalloc)(std::size_t) = nullptr;
    void (*glibcFree)(void*) = nullptr;
    libc.bind(glibcMalloc, "malloc");
    libc.bind(glibcFree, "free");
    ASSERT_EQ(libc.error(), "");

    void* p = glibcMalloc(24);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(inHeap(p));
    glibcFree(p);
    int onTheStack = 0;
    EXPECT_FALSE(inHeap(&onTheStack));
}

#else

TEST(ProcessAllocator, EveryWayTheProcessAllocatesGoesThroughMimalloc) {
    GTEST_SKIP() << "built without QLM_MIMALLOC (off, or a sanitizer build): the C library's malloc serves";
}

#endif

}  // namespace
