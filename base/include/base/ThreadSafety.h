// Lock annotations the compiler checks: a class that is a lock says so (TOVEX_CAPABILITY), its
// operations say what they take and give back (TOVEX_ACQUIRE, TOVEX_RELEASE), a scope object
// that holds a lock says that too (TOVEX_SCOPED_CAPABILITY), and a field says which lock guards
// it (TOVEX_GUARDED_BY, TOVEX_PT_GUARDED_BY for what a pointer points at). Clang checks them with
// -Wthread-safety, which the sanitizer builds turn into errors; under GCC and MinGW-w64 the
// macros expand to nothing.
#pragma once

#if defined(__clang__)
#define TOVEX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TOVEX_THREAD_ANNOTATION(x)
#endif

#define TOVEX_CAPABILITY(kind) TOVEX_THREAD_ANNOTATION(capability(kind))
#define TOVEX_SCOPED_CAPABILITY TOVEX_THREAD_ANNOTATION(scoped_lockable)
#define TOVEX_GUARDED_BY(lock) TOVEX_THREAD_ANNOTATION(guarded_by(lock))
#define TOVEX_PT_GUARDED_BY(lock) TOVEX_THREAD_ANNOTATION(pt_guarded_by(lock))
#define TOVEX_ACQUIRE(...) TOVEX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define TOVEX_RELEASE(...) TOVEX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TOVEX_TRY_ACQUIRE(...) TOVEX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define TOVEX_REQUIRES(...) TOVEX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define TOVEX_EXCLUDES(...) TOVEX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define TOVEX_RETURN_CAPABILITY(x) TOVEX_THREAD_ANNOTATION(lock_returned(x))
#define TOVEX_NO_THREAD_SAFETY_ANALYSIS TOVEX_THREAD_ANNOTATION(no_thread_safety_analysis)
