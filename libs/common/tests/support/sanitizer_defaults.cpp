// Sanitizer settings built into every test binary of a sanitized build.
//
// libcurl and libarchive are opened with dlopen, so the thread-local data of their dependencies
// (gnutls, for one) is allocated through __tls_get_addr. The interceptor of that call in GCC 12's
// sanitizer runtime can mistake such a block for an old glibc layout and record a bogus range,
// which LeakSanitizer's scan at exit then reads and crashes on ("Tracer caught signal 11").
// Not intercepting the call avoids the bogus records; heap checks are unaffected.
// The sanitizer runtime looks the options up under this reserved name.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier): runtime's name
  return "intercept_tls_get_addr=0";
}
