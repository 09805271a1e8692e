// operator new/delete over the process heap, for every shipped program:
// keeps libstdc++'s throwing allocator (and the unwinder it drags in) out.
#include <windows.h>

#include <new>

void* operator new(size_t n) { return HeapAlloc(GetProcessHeap(), 0, n); }
void* operator new[](size_t n) { return HeapAlloc(GetProcessHeap(), 0, n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return HeapAlloc(GetProcessHeap(), 0, n); }
void operator delete(void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete(void* p, size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p, size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
