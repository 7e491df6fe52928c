// Sanitizer defaults for test programs that use the embedded Firebird engine.
// Link the object library platform_db_sanitizer_defaults into such a program
// (sanitizer builds only; the file is empty otherwise):
//  - intercept_tls_get_addr=0: the engine's modules carry thread-local data
//    that LeakSanitizer's tracking of __tls_get_addr misreads at exit, which
//    crashes the leak check ("Tracer caught signal 11");
//  - the leak suppressions of platform/db/lsan.supp (Firebird's and ICU's own
//    allocations, never ours).
// Options given in ASAN_OPTIONS / LSAN_OPTIONS still apply on top of these.
#if defined(__SANITIZE_ADDRESS__)

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libEngine12.so\n"
         "leak:libfbintl.so\n"
         "leak:libicuuc.so\n"
         "leak:libicui18n.so\n";
}

#endif
