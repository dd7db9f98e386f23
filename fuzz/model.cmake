# Fuzz targets of the data store. With clang (16 or later, for std::expected)
# a libFuzzer binary; with any other compiler a replay program that runs the
# target over the files it is given.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16)
  add_executable(model_unmarshal_fuzz ${PROJECT_SOURCE_DIR}/fuzz/model_unmarshal_fuzz.cc)
  target_compile_options(model_unmarshal_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(model_unmarshal_fuzz PRIVATE -fsanitize=fuzzer)
else()
  add_executable(model_unmarshal_fuzz
    ${PROJECT_SOURCE_DIR}/fuzz/model_unmarshal_fuzz.cc ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cc)
endif()
target_link_libraries(model_unmarshal_fuzz PRIVATE zarn_model)
