#ifndef ZEL_EXPORT_H
#define ZEL_EXPORT_H

// The library is built with hidden visibility; ZEL_API marks the classes,
// functions and data that form its public interface.
#if defined(__GNUC__) || defined(__clang__)
#define ZEL_API __attribute__((visibility("default")))
#define ZEL_HIDDEN __attribute__((visibility("hidden")))
#else
#define ZEL_API
#define ZEL_HIDDEN
#endif

// Internal classes need no mark, except those nested in an exported class,
// which would otherwise share its visibility: they take ZEL_HIDDEN.

// Plain functions with C linkage for hosts that cannot use the classes; their
// headers compile as C too.
#ifdef __cplusplus
#define ZEL_C_API extern "C" ZEL_API
#else
#define ZEL_C_API ZEL_API
#endif

#endif
