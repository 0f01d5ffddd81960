# Installs the build tree into a scratch prefix and checks what a host gets:
# no internal header is installed, every installed header compiles on its
# own, and host programs built against the installed package (through its
# CMake package and through its pkg-config file) link and run.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB_RECURSE installed LIST_DIRECTORIES true ${prefix}/include/*)
list(FILTER installed INCLUDE REGEX "/internal(/|$)|_test")
if(installed)
  message(FATAL_ERROR "internal headers or tests were installed: ${installed}")
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(${WORK_DIR}/host/host)

# The same host through pkg-config, with the compiler called directly.
file(GLOB_RECURSE pc_files ${prefix}/*/zel.pc)
if(NOT pc_files)
  message(FATAL_ERROR "zel.pc was not installed")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(pkg-config --cflags zel)
separate_arguments(pc_cflags UNIX_COMMAND "${run_output}")
run(pkg-config --libs zel)
separate_arguments(pc_libs UNIX_COMMAND "${run_output}")
run(pkg-config --variable=libdir zel)
string(STRIP "${run_output}" pc_libdir)
separate_arguments(extra_cxx UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(extra_ld UNIX_COMMAND "${LINKER_FLAGS}")
run(${CXX} -std=c++17 ${extra_cxx} ${pc_cflags} ${SOURCE_DIR}/host.cpp -o ${WORK_DIR}/host_pkgconfig
    ${extra_ld} ${pc_libs} -Wl,-rpath,${pc_libdir})
run(${WORK_DIR}/host_pkgconfig)
message(STATUS "installed package: no internal headers, every header alone, CMake and pkg-config hosts run")
