# The third-party packages that kestro builds against, found once for the main build and for the
# stand-alone fuzz build (tests/fuzz). Each is installed by scripts/bootstrap from
# scripts/packages.txt; SQLite3 Multiple Ciphers comes from cmake/Sqlite3mc.cmake instead.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# The JDK of the package list; JAVA_HOME from the environment wins when set.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS "/usr/lib/jvm/java-17-openjdk-amd64/include/jni.h")
    set(JAVA_HOME "/usr/lib/jvm/java-17-openjdk-amd64")
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
find_package(Java REQUIRED COMPONENTS Development)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
