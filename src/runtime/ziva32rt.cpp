// The runtime library of compiled programs, built as one freestanding translation unit.
extern "C" int __ziva32_runtime_placeholder(void) { return 0; }
