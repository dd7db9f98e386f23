# Fuzz targets of the workbook module, included from src/xlsx/CMakeLists.txt.
# Each target follows fuzz/model.cmake: with ZARN_FUZZ and clang 16 or later
# a libFuzzer binary; with any other compiler a replay program and our own
# mutation fuzzer over a copy of zarn_xlsx built with edge coverage, with a
# short run registered as a test.
set(_zarn_fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
set(_zarn_libfuzzer OFF)
if(ZARN_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16)
  set(_zarn_libfuzzer ON)
endif()

# Shared by the targets below: the driver and the instrumented copy of the
# library (all its sources, as the other fuzz targets also need theirs).
if(NOT _zarn_libfuzzer)
  if(NOT TARGET zarn_fuzz)
    zarn_library(zarn_fuzz SOURCES ${_zarn_fuzz_dir}/mutator.cc ${_zarn_fuzz_dir}/coverage.cc DEPS zarn_base)
    target_include_directories(zarn_fuzz PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  if(NOT TARGET zarn_xlsx_cov)
    get_target_property(_zarn_xlsx_sources zarn_xlsx SOURCES)
    get_target_property(_zarn_xlsx_deps zarn_xlsx LINK_LIBRARIES)
    # Sources made by the build (the carried templates) have absolute paths.
    set(_zarn_xlsx_paths "")
    foreach(_src ${_zarn_xlsx_sources})
      if(IS_ABSOLUTE "${_src}")
        list(APPEND _zarn_xlsx_paths "${_src}")
      else()
        list(APPEND _zarn_xlsx_paths "${PROJECT_SOURCE_DIR}/src/xlsx/${_src}")
      endif()
    endforeach()
    set(_zarn_xlsx_sources ${_zarn_xlsx_paths})
    add_library(zarn_xlsx_cov STATIC ${_zarn_xlsx_sources})
    target_include_directories(zarn_xlsx_cov PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(zarn_xlsx_cov PRIVATE ${_zarn_xlsx_deps})
    target_compile_options(zarn_xlsx_cov PRIVATE -fsanitize-coverage=trace-pc)
  endif()
endif()

# zarn_xlsx_fuzz(name DICT file CORPUS folder [MAX_LEN n] [LIBS lib...]): the
# fuzz target fuzz/<name>.cc as a libFuzzer binary, or as <name> (replaying
# files) and <name minus "_fuzz">_mutate (our mutation fuzzer over the covered
# copy of the module), with a short run of the latter as a test: a fixed seed,
# inputs up to MAX_LEN bytes (default 4096); it fails on a crash, a broken
# invariant of the target and when the coverage that guides it is lost. LIBS
# are further libraries the target needs (not covered).
function(zarn_xlsx_fuzz name)
  cmake_parse_arguments(ARG "" "DICT;CORPUS;MAX_LEN" "LIBS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  string(REGEX REPLACE "_fuzz$" "_mutate" mutate ${name})
  if(_zarn_libfuzzer)
    add_executable(${name} ${_zarn_fuzz_dir}/${name}.cc)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE zarn_xlsx ${ARG_LIBS})
    return()
  endif()
  add_executable(${name} ${_zarn_fuzz_dir}/${name}.cc ${_zarn_fuzz_dir}/replay_main.cc)
  target_link_libraries(${name} PRIVATE zarn_xlsx ${ARG_LIBS})
  add_executable(${mutate} ${_zarn_fuzz_dir}/${name}.cc ${_zarn_fuzz_dir}/mutate_main.cc)
  target_link_libraries(${mutate} PRIVATE zarn_xlsx_cov zarn_fuzz zarn_warnings ${ARG_LIBS})
  if(ZARN_TESTS)
    add_test(NAME ${mutate}
      COMMAND ${mutate} -runs=20000 -seed=1 -max_len=${ARG_MAX_LEN} -report=0 -timeout=120 -dict=${ARG_DICT}
              -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${ARG_CORPUS})
    set_tests_properties(${mutate} PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "no coverage")
  endif()
endfunction()

# --- ZIP reader: zip_read_fuzz, zip_read_mutate; seeds in fuzz/corpus/zip/,
# written by zip_fuzz_seeds (streamed.zip, with data descriptors, comes from
# a writer that streams); dictionary fuzz/zip.dict.
add_executable(zip_fuzz_seeds ${_zarn_fuzz_dir}/zip_seeds.cc)
target_link_libraries(zip_fuzz_seeds PRIVATE zarn_xlsx zarn_warnings)

# Another reader checks what the writer makes: Python's zipfile opens the
# seeds written into the build folder and checks every entry's CRC-32.
find_program(ZARN_PYTHON3 python3)
if(ZARN_TESTS AND ZARN_PYTHON3)
  set(_zarn_zip_out ${CMAKE_CURRENT_BINARY_DIR}/zip_seeds)
  file(MAKE_DIRECTORY ${_zarn_zip_out})
  add_test(NAME zip_write_seeds COMMAND zip_fuzz_seeds ${_zarn_zip_out})
  set_tests_properties(zip_write_seeds PROPERTIES FIXTURES_SETUP zip_seeds)
  add_test(NAME zip_python_reads
    COMMAND ${ZARN_PYTHON3} -c
      "import glob,sys,zipfile\nfs=sorted(glob.glob(sys.argv[1]+'/*.zip'))\nassert len(fs)>=3,fs\nfor f in fs:\n  z=zipfile.ZipFile(f)\n  assert z.testzip() is None,f\n  [z.read(n) for n in z.namelist()]\n  print(f,z.namelist())"
      ${_zarn_zip_out})
  set_tests_properties(zip_python_reads PROPERTIES FIXTURES_REQUIRED zip_seeds)
endif()

zarn_xlsx_fuzz(zip_read_fuzz DICT ${_zarn_fuzz_dir}/zip.dict CORPUS ${_zarn_fuzz_dir}/corpus/zip)

# --- xml_read_fuzz: the XML token reader (seeds fuzz/corpus/xml, dictionary fuzz/xml.dict).
zarn_xlsx_fuzz(xml_read_fuzz DICT ${_zarn_fuzz_dir}/xml.dict CORPUS ${_zarn_fuzz_dir}/corpus/xml)

# --- book_open_fuzz: whole workbooks through OpenBytes and SheetNamed, given
# as packages or as lists of parts (see the target). Seeds in
# fuzz/corpus/book: plain.xlsx by `zarn-xlsx write`, lo_prices.xlsx and
# inline.xlsx copied from src/xlsx/testdata, stored.xlsx the latter's parts
# Stored, and *.parts written by hand; dictionary fuzz/book.dict.
zarn_xlsx_fuzz(book_open_fuzz DICT ${_zarn_fuzz_dir}/book.dict CORPUS ${_zarn_fuzz_dir}/corpus/book)

# --- cfb_read_fuzz: compound files through OpenCfb and ReadStream, written
# again by the test writer and read back, and the macro project reading over
# the same bytes. Seeds in fuzz/corpus/cfb: small_v3.bin, login_v3.bin and
# tiny_v4.bin as cfb-samples writes them (src/xlsx/tools/cfb_samples.cc), xlsxwriter.bin
# copied from src/xlsx/testdata/vba (a spreadsheet program's). Inputs up to
# 16 KiB, which that one needs; dictionary fuzz/cfb.dict.
zarn_xlsx_fuzz(cfb_read_fuzz DICT ${_zarn_fuzz_dir}/cfb.dict CORPUS ${_zarn_fuzz_dir}/corpus/cfb
  MAX_LEN 16384 LIBS zarn_cfb_testing)

# --- ovba_fuzz: the compressed containers of macro projects, the records of
# "dir", label captions and the login pattern. Seeds in fuzz/corpus/ovba:
# the compressed "dir" stream and Module1 source (from its text offset on)
# of src/xlsx/testdata/vba/xlsxwriter.bin, the compression example of the
# published format description, a container of raw chunks and a Label record
# with every field (OvbaStore and LabelRecord of src/xlsx/cfb_testing.h);
# dictionary fuzz/ovba.dict.
zarn_xlsx_fuzz(ovba_fuzz DICT ${_zarn_fuzz_dir}/ovba.dict CORPUS ${_zarn_fuzz_dir}/corpus/ovba LIBS zarn_cfb_testing)
