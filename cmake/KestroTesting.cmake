# kestro_add_test_suite(<area> [SLOW] [NAME <name>] SOURCES <files...> [LIBS <targets...>])
# Builds one GoogleTest executable test-<name> (name defaults to the area) and registers each
# of its tests with CTest under the label <area> (and "slow" when SLOW is given).
include(GoogleTest)

# Under KESTRO_SANITIZE every test (and every process it starts) runs with these options:
# - LSAN_OPTIONS: the third-party leaks of tests/sanitizer/lsan.supp are suppressed. Mesa's
#   driver needs no entry because the shells keep it mapped (keepGraphicsDriverLoaded); the
#   slow unwinder (fast_unwind_on_malloc=0), the other way to see past its frames, deadlocks in
#   llvmpipe's JIT (libgcc's unwinder allocates while holding its own lock).
# - ASAN_OPTIONS: stop at the first error and check for leaks at exit. intercept_tls_get_addr=0:
#   the runtime's guess at the extent of dynamic TLS blocks (from the allocator's header of the
#   glibc of its time) sometimes reads a wild range for a loaded library's TLS, and the leak checker
#   then crashes scanning it ("Tracer caught signal 11"); no pointer of ours lives only there.
# - UBSAN_OPTIONS: print the stack of undefined behaviour (the build does not recover from it).
# The embedded JVM runs under these options as they stand, handle_segv included: it installs its
# own SIGSEGV handler over the sanitizer's (allow_user_segv_handler=1 by default) and takes its
# implicit null checks and safepoint polls there.
set(KESTRO_TEST_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(kestro_add_test_suite area)
    cmake_parse_arguments(ARG "SLOW" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_NAME)
        set(ARG_NAME ${area})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(target test-${ARG_NAME})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
        KESTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        KESTRO_BINARY_DIR="${CMAKE_BINARY_DIR}"
        KESTRO_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
        KESTRO_SHARED_DIR="${KESTRO_SHARED_DIR}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    set(labels ${area})
    if(ARG_SLOW)
        list(APPEND labels slow)
    endif()
    gtest_discover_tests(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT} DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests flattens list-valued PROPERTIES ("engine;slow" would become a label and
    # a property name), so the labels and the sanitizer's environment are set by a script that
    # CTest reads after the discovered tests (it names them in ${target}_TESTS).
    set(properties "LABELS [==[${labels}]==]")
    if(KESTRO_SANITIZE)
        string(APPEND properties " ENVIRONMENT [==[${KESTRO_TEST_ENVIRONMENT}]==]")
    endif()
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
    file(WRITE "${script}"
        "if(${target}_TESTS)\n"
        "    set_tests_properties(\${${target}_TESTS} PROPERTIES ${properties})\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# kestro_add_bench(<what> SOURCES <files...> [LIBS <targets...>]): build/bench/bench-<what>.
function(kestro_add_bench what)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(bench-${what} ${ARG_SOURCES})
    target_link_libraries(bench-${what} PRIVATE ${ARG_LIBS})
    target_compile_definitions(bench-${what} PRIVATE
        KESTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KESTRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set_target_properties(bench-${what} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()
