# The code generator's end-to-end tests link their objects with the stand-alone linker tool.
if(TARGET test_codegen)
  add_dependencies(test_codegen ziva32-link)
  target_compile_definitions(test_codegen PRIVATE ZIVA32_LINK_PATH="$<TARGET_FILE:ziva32-link>")
endif()
