# kestro_add_test_suite(<area> [SLOW] [NAME <name>] SOURCES <files...> [LIBS <targets...>])
# Builds one GoogleTest executable test-<name> (name defaults to the area) and registers each
# of its tests with CTest under the label <area> (and "slow" when SLOW is given).
include(GoogleTest)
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
    gtest_discover_tests(${target}
        PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
        DISCOVERY_TIMEOUT 60)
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
