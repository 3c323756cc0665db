# The linker tests run the stand-alone linker tool too.
if(TARGET test_linker)
  add_dependencies(test_linker ziva32-link)
  target_compile_definitions(test_linker PRIVATE ZIVA32_LINK_PATH="$<TARGET_FILE:ziva32-link>")
endif()
