# Shared compile settings and helpers for every target of the project.

# Warnings are errors in the project's own builds (tools/build, CI: the default and the sanitizer
# build types). A distribution's Release or MinSizeRel build keeps them as warnings, since new
# compilers and optimizers bring new warnings; ORVANE_WERROR sets it either way.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  set(orvane_werror_default OFF)
else()
  set(orvane_werror_default ON)
endif()
option(ORVANE_WERROR "Treat compiler warnings as errors" ${orvane_werror_default})

add_library(orvane_options INTERFACE)
target_compile_options(orvane_options INTERFACE -Wall -Wextra -Wpedantic)
if(ORVANE_WERROR)
  target_compile_options(orvane_options INTERFACE -Werror)
endif()
# GCC 12 at -O3 reports false -Wrestrict and -Wmaybe-uninitialized warnings inside the standard
# library's string and optional code; they say nothing about this code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(orvane_options INTERFACE -Wno-restrict -Wno-maybe-uninitialized)
endif()
target_include_directories(orvane_options INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(orvane_options INTERFACE ORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
if(ORVANE_SANITIZE)
  # GCC's maybe-uninitialized analysis gives false alarms inside the standard library once the
  # sanitizers instrument it; the plain build keeps the warning as an error.
  target_compile_options(orvane_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -Wno-maybe-uninitialized)
  target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)

# A static library with the project's settings: orvane_library(NAME SOURCES... [DEPS ...]).
function(orvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC orvane_options ${ARG_DEPS})
endfunction()

# A header-only library: orvane_interface(NAME [DEPS ...]).
function(orvane_interface name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE orvane_options ${ARG_DEPS})
endfunction()

# A test executable registered with CTest: orvane_test(NAME SOURCES... [DEPS ...] [ENV ...]).
# Each executable is one CTest entry; GoogleTest runs every case inside it.
function(orvane_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvane_options orvane_test_main ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "ORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
endfunction()

# One precompiled JSON header for the whole build, shared by every target that parses or writes
# JSON: a single compile and a single file instead of one per target.
add_library(orvane_pch_json OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch_json.cpp")
target_link_libraries(orvane_pch_json PRIVATE orvane_options nlohmann_json::nlohmann_json)
target_precompile_headers(orvane_pch_json PRIVATE <nlohmann/json.hpp> <string> <vector> <optional> <functional> <memory>)

function(orvane_use_json_pch target)
  target_precompile_headers(${target} REUSE_FROM orvane_pch_json)
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt, in name order,
# so that several owners can add folders side by side without editing a shared list.
function(orvane_add_subdirs)
  file(GLOB children CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A second shared precompiled header for the networking targets: JSON plus Asio and Beast, whose
# headers dominate those targets' compile times.
find_package(Boost 1.74 REQUIRED COMPONENTS system)
find_package(OpenSSL REQUIRED)
add_library(orvane_pch_boost OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch_json.cpp")
target_link_libraries(orvane_pch_boost PRIVATE orvane_options nlohmann_json::nlohmann_json Boost::system OpenSSL::SSL)
target_precompile_headers(orvane_pch_boost PRIVATE <nlohmann/json.hpp> <string> <vector> <optional> <functional> <memory>
  <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp> <boost/asio/strand.hpp> <boost/asio/steady_timer.hpp>
  <boost/asio/thread_pool.hpp> <boost/asio/ssl.hpp> <boost/beast/core.hpp> <boost/beast/http.hpp> <boost/beast/ssl.hpp>)

function(orvane_use_boost_pch target)
  target_precompile_headers(${target} REUSE_FROM orvane_pch_boost)
endfunction()
