# Fuzz targets of the data store, included from src/model/CMakeLists.txt.
#
# With ZARN_FUZZ and clang 16 or later (for std::expected), model_unmarshal_fuzz
# is a libFuzzer binary. With any other compiler:
#   model_unmarshal_fuzz    replays the files it is given (replay_main.cc);
#   model_unmarshal_mutate  our own mutation fuzzer (mutate_main.cc) over a
#                           copy of the data store built with edge coverage,
#                           with a short run registered as a test.
# Both kinds take the seeds in fuzz/corpus/model/ (written by model_fuzz_seeds)
# and the dictionary model.dict in the build folder.
set(_zarn_fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)

# The dictionary: JSON punctuation and literals, the format name, and every
# member name of the data file, taken from the field lists at configure time.
set(_zarn_key_sources ${PROJECT_SOURCE_DIR}/src/model/fields.h ${PROJECT_SOURCE_DIR}/src/model/format.cc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zarn_key_sources})
set(_zarn_keys "")
foreach(_src ${_zarn_key_sources})
  file(READ ${_src} _text)
  string(REGEX MATCHALL "f\\(\"[A-Za-z0-9]+\"" _found "${_text}")
  list(TRANSFORM _found REPLACE "^f\\(\"([A-Za-z0-9]+)\"$" "\\1")
  list(APPEND _zarn_keys ${_found})
endforeach()
list(REMOVE_DUPLICATES _zarn_keys)
list(SORT _zarn_keys)
set(_zarn_dict "# Tokens of the data file, made by fuzz/model.cmake.\n")
foreach(_token "{" "}" "[" "]" ":" "," "\\\"" "\\\\" "null" "true" "false" "{}" "[]" "\\\"\\\"" "\\\"ZARN data\\\"")
  string(APPEND _zarn_dict "\"${_token}\"\n")
endforeach()
foreach(_key ${_zarn_keys})
  string(APPEND _zarn_dict "\"\\\"${_key}\\\":\"\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/model.dict CONTENT "${_zarn_dict}" @ONLY)

add_executable(model_fuzz_seeds ${_zarn_fuzz_dir}/model_seeds.cc)
target_link_libraries(model_fuzz_seeds PRIVATE zarn_model zarn_warnings)

if(ZARN_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16)
  add_executable(model_unmarshal_fuzz ${_zarn_fuzz_dir}/model_unmarshal_fuzz.cc)
  target_compile_options(model_unmarshal_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(model_unmarshal_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(model_unmarshal_fuzz PRIVATE zarn_model)
else()
  add_executable(model_unmarshal_fuzz
    ${_zarn_fuzz_dir}/model_unmarshal_fuzz.cc ${_zarn_fuzz_dir}/replay_main.cc)
  target_link_libraries(model_unmarshal_fuzz PRIVATE zarn_model)

  zarn_library(zarn_fuzz SOURCES ${_zarn_fuzz_dir}/mutator.cc ${_zarn_fuzz_dir}/coverage.cc DEPS zarn_base)
  target_include_directories(zarn_fuzz PUBLIC ${PROJECT_SOURCE_DIR})
  zarn_test(fuzz_mutator_test SOURCES ${_zarn_fuzz_dir}/mutator_test.cc DEPS zarn_fuzz)

  # The data store once more, with a call at every edge for coverage.h.
  get_target_property(_zarn_model_sources zarn_model SOURCES)
  get_target_property(_zarn_model_deps zarn_model LINK_LIBRARIES)
  list(TRANSFORM _zarn_model_sources PREPEND ${PROJECT_SOURCE_DIR}/src/model/)
  add_library(zarn_model_cov STATIC ${_zarn_model_sources})
  target_include_directories(zarn_model_cov PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zarn_model_cov PRIVATE ${_zarn_model_deps})
  target_compile_options(zarn_model_cov PRIVATE -fsanitize-coverage=trace-pc)

  add_executable(model_unmarshal_mutate
    ${_zarn_fuzz_dir}/model_unmarshal_fuzz.cc ${_zarn_fuzz_dir}/mutate_main.cc)
  target_link_libraries(model_unmarshal_mutate PRIVATE zarn_model_cov zarn_fuzz zarn_warnings)

  if(ZARN_TESTS)
    # A short run with a fixed seed; it fails on a crash and when the
    # coverage that guides it is lost.
    add_test(NAME model_unmarshal_mutate
      COMMAND model_unmarshal_mutate -runs=20000 -seed=1 -max_len=4096 -report=0 -timeout=120
              -dict=${CMAKE_CURRENT_BINARY_DIR}/model.dict
              -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${_zarn_fuzz_dir}/corpus/model)
    set_tests_properties(model_unmarshal_mutate PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "no coverage")
  endif()
endif()
