# Shared build settings: the warning list, the sanitizer switch and the test helper.

add_library(zarn_warnings INTERFACE)
target_compile_options(zarn_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
  # GCC 12 warns falsely inside <string> when optimising (bug 105329).
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  # GCC 12 warns when a designated initializer leaves members to their
  # default member initializers, which is what those are for.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-missing-field-initializers>)

if(ZARN_SANITIZE)
  string(REPLACE ";" "," _zarn_san "${ZARN_SANITIZE}")
  add_compile_options(-fsanitize=${_zarn_san} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_zarn_san})
endif()

if(WIN32)
  # Boost.Asio wants to know the oldest Windows it may target.
  add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# zarn_library(name SOURCES ... DEPS ...): one static library per module.
function(zarn_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE zarn_warnings)
endfunction()

# zarn_test(name SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
function(zarn_test name)
  if(NOT ZARN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main zarn_warnings)
  target_compile_definitions(${name} PRIVATE ZARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# zarn_embed(target FUNC name ROOT dir [FILES f...]): adds to target a source
# that carries every file below dir (or just the named files, relative to dir,
# which may be made by the build), reachable as zarn::embedded::name().
function(zarn_embed target)
  if(NOT TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(ARG "" "FUNC;ROOT" "FILES" ${ARGN})
  if(ARG_FILES)
    set(_deps "")
    foreach(f ${ARG_FILES})
      list(APPEND _deps "${ARG_ROOT}/${f}")
    endforeach()
    string(REPLACE ";" "," _list "${ARG_FILES}")
  else()
    file(GLOB_RECURSE _deps CONFIGURE_DEPENDS "${ARG_ROOT}/*")
    set(_list "")
  endif()
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${ARG_FUNC}.cc")
  add_custom_command(OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${ARG_ROOT} -DOUT=${_out} -DFUNC=${ARG_FUNC} "-DFILES=${_list}"
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${_deps} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${ARG_ROOT}")
  target_sources(${target} PRIVATE "${_out}")
endfunction()
