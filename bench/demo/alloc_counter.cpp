// The allocation counter the demo's bench starts yarv-client with (LD_PRELOAD): it stands in front of the C
// allocator's allocating functions, which operator new and every library the client uses go through, counts
// each call and hands it on unchanged. Releases are not counted. The client knows nothing of it: the demo's
// scripts look its functions up by name and report "not counted" when they are not there, so the client
// started without it is the same program at the same cost.
//
// The scripts' own objects live in the script engine's arena and are not counted here; the scripts measure
// those themselves.
//
// With YARV_ALLOC_TRACE=<n> in the environment, the call stacks of the first n allocations made while a
// window is open (yarv_alloc_trace(1) .. yarv_alloc_trace(0)) go to stderr, to find what still allocates.
#include <errno.h>
#include <execinfo.h>
#include <link.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
// glibc's own entry points, which the allocator's public names are aliases of.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

std::atomic<unsigned long long> g_allocations{0};
__attribute__((tls_model("initial-exec"))) thread_local unsigned long long t_allocations = 0;
// Stacks still to print (from YARV_ALLOC_TRACE) and whether a window is open.
std::atomic<long> g_traceLeft{0};
std::atomic<bool> g_windowOpen{false};
// Printing a stack may allocate (the unwinder loads on first use): those allocations are not traced.
__attribute__((tls_model("initial-exec"))) thread_local bool t_tracing = false;
// The unwinder's own code: it allocates while it holds the lock that walking a stack takes (when the script
// engine registers new machine code), so an allocation made from there is counted but its stack not walked.
uintptr_t g_unwinderStart = 0, g_unwinderEnd = 0;

int FindUnwinder(dl_phdr_info* info, size_t, void*) {
    if (!info->dlpi_name || !strstr(info->dlpi_name, "libgcc_s")) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        g_unwinderStart = info->dlpi_addr + segment.p_vaddr;
        g_unwinderEnd = g_unwinderStart + segment.p_memsz;
    }
    return 1;
}

void PrintStack(void* caller) {
    if (t_tracing || !g_windowOpen.load(std::memory_order_relaxed)) return;
    const auto from = reinterpret_cast<uintptr_t>(caller);
    if (from >= g_unwinderStart && from < g_unwinderEnd) {
        static const char kSkipped[] = "-- allocation in the window: by the unwinder (no stack)\n";
        (void)!write(STDERR_FILENO, kSkipped, sizeof kSkipped - 1);
        return;
    }
    if (g_traceLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) return;
    t_tracing = true;
    void* frames[32];
    const int depth = backtrace(frames, 32);
    static const char kHeader[] = "-- allocation in the window:\n";
    (void)!write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    t_tracing = false;
}

// `caller`: the allocating function's return address.
inline void Count(void* caller) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    if (g_traceLeft.load(std::memory_order_relaxed) > 0) PrintStack(caller);
}

__attribute__((constructor)) void ReadTraceLimit() {
    const char* text = std::getenv("YARV_ALLOC_TRACE");
    if (!text) return;
    const long limit = std::strtol(text, nullptr, 10);
    if (limit <= 0) return;
    // The unwinder's first use loads it; done here, that load is not counted against a window.
    t_tracing = true;
    void* frame[1];
    backtrace(frame, 1);
    dl_iterate_phdr(FindUnwinder, nullptr);
    t_tracing = false;
    g_traceLeft.store(limit, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

// Allocations made by the whole process so far.
__attribute__((visibility("default"))) unsigned long long yarv_alloc_count(void) {
    return g_allocations.load(std::memory_order_relaxed);
}
// Allocations made by the calling thread so far.
__attribute__((visibility("default"))) unsigned long long yarv_alloc_thread_count(void) { return t_allocations; }
// Opens (1) or closes (0) the window whose allocations YARV_ALLOC_TRACE prints.
__attribute__((visibility("default"))) void yarv_alloc_trace(int open) {
    g_windowOpen.store(open != 0, std::memory_order_relaxed);
}

__attribute__((visibility("default"))) void* malloc(size_t size) {
    Count(__builtin_return_address(0));
    return __libc_malloc(size);
}
__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
// A resize may move the block; either way it is a request to the allocator. realloc(p, 0) releases.
__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
    if (size != 0 || block == nullptr) Count(__builtin_return_address(0));
    return __libc_realloc(block, size);
}
__attribute__((visibility("default"))) void* reallocarray(void* block, size_t count, size_t size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    if (bytes != 0 || block == nullptr) Count(__builtin_return_address(0));
    return __libc_realloc(block, bytes);
}
__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) {
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count(__builtin_return_address(0));
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
__attribute__((visibility("default"))) void* valloc(size_t size) {
    Count(__builtin_return_address(0));
    return __libc_valloc(size);
}
__attribute__((visibility("default"))) void* pvalloc(size_t size) {
    Count(__builtin_return_address(0));
    return __libc_pvalloc(size);
}

}  // extern "C"
