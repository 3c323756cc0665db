# End-to-end programs: every tests/programs/NAME.bas that has an expected output NAME.out (and
# every examples/NAME.bas, whose expected files live in tests/programs/examples) is compiled,
# run under Wine and compared by scripts/run-program.sh. While the compiler still stops after
# analysis the script reports 77 and the entry counts as skipped.
set(program_runner ${PROJECT_SOURCE_DIR}/scripts/run-program.sh)
set(program_runtime ${PROJECT_SOURCE_DIR}/src/runtime/ziva32rt.o)

file(GLOB program_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.bas)
foreach(program ${program_sources})
  get_filename_component(name ${program} NAME_WE)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${name}.out)
    add_test(NAME programs.${name}
      COMMAND ${program_runner} $<TARGET_FILE:ziva32c> ${program_runtime} ${program})
    set_tests_properties(programs.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
      ENVIRONMENT ZIVA32_ARTIFACTS=${PROJECT_BINARY_DIR}/artifacts)
  endif()
endforeach()

file(GLOB example_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.bas)
foreach(program ${example_sources})
  get_filename_component(name ${program} NAME_WE)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/examples/${name}.out)
    add_test(NAME examples.${name}
      COMMAND ${program_runner} --expect ${CMAKE_CURRENT_LIST_DIR}/examples
              $<TARGET_FILE:ziva32c> ${program_runtime} ${program})
    set_tests_properties(examples.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
      ENVIRONMENT ZIVA32_ARTIFACTS=${PROJECT_BINARY_DIR}/artifacts)
  endif()
endforeach()

# The runner itself, with stand-in compilers: it passes what matches and fails what does not.
add_test(NAME programs.RunnerComparesOutputAndExitCode
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/runner_check.sh $<TARGET_FILE:ziva32-link> ${program_runtime})
set_tests_properties(programs.RunnerComparesOutputAndExitCode PROPERTIES TIMEOUT 300)

# The objects of a few programs linked by lld-link give the same output as our own link, and
# the LLVM tools accept every image and object (skipped while no executable can be built).
find_program(ZIVA32_LLD_LINK NAMES lld-link lld-link-14 lld-link-15 lld-link-16)
find_program(ZIVA32_LLVM_READOBJ NAMES llvm-readobj llvm-readobj-14 llvm-readobj-15 llvm-readobj-16)
find_program(ZIVA32_LLVM_OBJDUMP NAMES llvm-objdump llvm-objdump-14 llvm-objdump-15 llvm-objdump-16)
if(ZIVA32_LLD_LINK AND ZIVA32_LLVM_READOBJ AND ZIVA32_LLVM_OBJDUMP)
  add_test(NAME programs.CrossLinkAgrees
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/cross-check.sh $<TARGET_FILE:ziva32c> ${program_runtime}
            ${ZIVA32_LLD_LINK} ${ZIVA32_LLVM_READOBJ} ${ZIVA32_LLVM_OBJDUMP})
  set_tests_properties(programs.CrossLinkAgrees PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()

# DLLs: a BASIC DLL's exports as llvm-readobj lists them, called from BASIC (DECLARE ... LIB) and
# from a C program linked by lld-link, loaded and unloaded 1000 times; ziva32-link --dll exports.
if(ZIVA32_LLD_LINK AND ZIVA32_LLVM_READOBJ)
  add_test(NAME programs.DllExportsAndCallers
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/dll-check.sh $<TARGET_FILE:ziva32c> $<TARGET_FILE:ziva32-link>
            ${program_runtime} ${ZIVA32_CLANG} ${ZIVA32_LLD_LINK} ${ZIVA32_LLVM_READOBJ})
  set_tests_properties(programs.DllExportsAndCallers PROPERTIES TIMEOUT 900)
endif()
