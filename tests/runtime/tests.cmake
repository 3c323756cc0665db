# The runtime's pure parts also build for the host, so that table-driven tests of strings,
# maths, FORMAT$ and the DATA store run under the sanitizers; a shim in the tests stands in for
# the few Win32 functions they reach.
if(TARGET test_runtime)
  target_sources(test_runtime PRIVATE ${PROJECT_SOURCE_DIR}/src/runtime/ziva32rt.cpp)
  target_compile_definitions(test_runtime PRIVATE ZIVA32_RUNTIME_HOST
    ZIVA32_LINK_PATH="$<TARGET_FILE:ziva32-link>")
  # The Windows check program is linked by our own linker.
  add_dependencies(test_runtime ziva32-link)
endif()
