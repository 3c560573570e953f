# SQLite3 Multiple Ciphers from the amalgamation that scripts/bootstrap places in .deps/sqlite3mc,
# built with the wxSQLite3 AES-128 page codec as the default cipher of sqlite3_key.
set(SQLITE3MC_DIR "${CMAKE_SOURCE_DIR}/.deps/sqlite3mc")
if(NOT EXISTS "${SQLITE3MC_DIR}/sqlite3.c")
    message(FATAL_ERROR "${SQLITE3MC_DIR}/sqlite3.c is missing: run scripts/bootstrap first")
endif()
add_library(sqlite3mc STATIC "${SQLITE3MC_DIR}/sqlite3.c")
target_include_directories(sqlite3mc SYSTEM PUBLIC "${SQLITE3MC_DIR}")
target_compile_definitions(sqlite3mc
    PUBLIC SQLITE_HAS_CODEC=1
    PRIVATE CODEC_TYPE=CODEC_TYPE_AES128 SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0
            SQLITE_OMIT_DEPRECATED SQLITE_USE_URI=0 HAVE_USLEEP=1)
# Third-party code: our warning policy does not apply to it, nor do the sanitizers of a
# KESTRO_SANITIZE build (the directory's options are dropped): the amalgamation is the slowest
# file to compile under them, and its allocations still go through the instrumented malloc.
set_property(TARGET sqlite3mc PROPERTY COMPILE_OPTIONS -w -O2)
set_target_properties(sqlite3mc PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(sqlite3mc PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
