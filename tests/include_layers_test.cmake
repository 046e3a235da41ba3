# Tests the include check (include_layers.cmake) on a small made-up tree in
# WORK_DIR: the clean tree holds every include the layers allow, and each
# case adds one file to it that the check must refuse, naming the file. Then
# a made-up project wired as ours is: it builds while the layers hold, and
# fails to configure or build with a link or an include against them.
# Run by CTest with -DCHECK=<include_layers.cmake> -DWORK_DIR=<scratch folder>.
cmake_policy(VERSION 3.25)

# A file of the made-up tree: path relative to root, then its include lines.
function(fixture_file root path)
  list(JOIN ARGN "\n" text)
  file(WRITE "${root}/${path}" "${text}\n")
endfunction()

function(clean_tree root)
  file(REMOVE_RECURSE "${root}")
  fixture_file(${root} text/t.h "#include <irrTypes.h>")
  fixture_file(${root} process/p.h "#include <csignal>")
  fixture_file(${root} files/f.h "#include <string>")
  fixture_file(${root} archive/z.h "#include <irrlicht.h>" "#include \"files/f.h\"")
  fixture_file(${root} sim/a.h "#include <irrlicht.h>" "#include \"text/t.h\"")
  fixture_file(${root} sim/b.cpp "#include \"sim/a.h\"" "#include \"a.h\"" "// #include \"app/Capp.h\"")
  fixture_file(${root} world/w.h "#include \"sim/a.h\"")
  fixture_file(${root} sensor/s.h "#include \"world/w.h\"" "#include \"text/t.h\"")
  fixture_file(${root} camera/c.h "#include \"sensor/s.h\"")
  fixture_file(${root} input/i.h "#include \"world/w.h\"")
  fixture_file(${root} display/d.h "#include \"input/i.h\"" "#include \"world/w.h\"")
  fixture_file(${root} app/Capp.h "#include \"display/d.h\"" "#include \"archive/z.h\"")
  # Capp's operations are app's code wherever they live.
  fixture_file(${root} world/Capp_track.cpp "#include \"app/Capp.h\"" "#include \"display/d.h\"")
  fixture_file(${root} input/Capp_input.cpp "#include \"app/Capp.h\"")
  fixture_file(${root} judge/j.h "#include \"app/Capp.h\"")
  fixture_file(${root} plugin/p.h "#include \"sim/a.h\"")
  fixture_file(${root} car/c.h "#include \"app/Capp.h\"" "#include \"world/w.h\"")
  fixture_file(${root} record/c.h "#include \"judge/j.h\"" "#include \"text/t.h\"")
  fixture_file(${root} session/s.h "#include \"app/Capp.h\"" "#include \"sim/a.h\"" "#include \"record/c.h\""
    "#include \"plugin/p.h\"" "#include \"car/c.h\"")
  fixture_file(${root} race/a.h "#include \"session/s.h\"")
  fixture_file(${root} options/o.h "#include \"race/a.h\"" "#include \"session/s.h\"")
  fixture_file(${root} env/v.h "#include \"race/a.h\"" "#include \"design/g.h\"")
  fixture_file(${root} runner/r.h "#include \"session/s.h\"" "#include \"options/o.h\"" "#include \"process/p.h\"")
  fixture_file(${root} window/o.h "#include \"session/s.h\"")
  fixture_file(${root} app/main.cpp "#include \"window/o.h\"" "#include \"session/s.h\"")
  fixture_file(${root} design/g.h "#include \"world/w.h\"")
  fixture_file(${root} python/m.cpp "#include <pybind11/pybind11.h>" "#include \"session/s.h\"" "#include \"design/g.h\""
    "#include \"env/v.h\"")
  fixture_file(${root} track/k.cpp "#include \"session/s.h\"" "#include \"design/g.h\"")
  fixture_file(${root} assets/t.h "#include \"world/w.h\"")
  fixture_file(${root} examples/e.cpp "#include \"sim/a.h\"")
  fixture_file(${root} tests/support/s.h "#include \"assets/t.h\"" "#include \"examples/e.h\"")
  fixture_file(${root} tests/runner/r_test.cpp "#include \"runner/r.h\"" "#include \"tests/support/s.h\"")
  fixture_file(${root} fuzz/f.cpp "#include \"tests/support/s.h\"" "#include \"window/o.h\"")
  fixture_file(${root} bench/b.cpp "#include \"assets/t.h\"" "#include \"python/m.h\"")
endfunction()

# Runs the check on root: passed is true when it holds; output its messages.
function(run_check root passed output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    set(${passed} TRUE PARENT_SCOPE)
  else()
    set(${passed} FALSE PARENT_SCOPE)
  endif()
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(root ${WORK_DIR}/tree)
set(failures)

clean_tree(${root})
run_check(${root} passed output)
if(NOT passed)
  list(APPEND failures "the clean tree was refused:\n${output}")
endif()

# file | include line | what the message must say
set(cases
  "text/x.cpp|#include \"sim/a.h\"|reaches up from text/ (layer 0) to sim/ (layer 1)"
  "process/x.cpp|#include \"text/t.h\"|reaches across from process/ to text/ (both on layer 0)"
  "archive/x.cpp|#include \"sim/a.h\"|reaches across from archive/ to sim/ (both on layer 1)"
  "sim/x.cpp|#include \"world/w.h\"|reaches up from sim/ (layer 1) to world/ (layer 2)"
  "sensor/x.cpp|#include \"camera/c.h\"|reaches up from sensor/ (layer 3) to camera/ (layer 4)"
  "camera/x.cpp|#include \"input/i.h\"|reaches up from camera/ (layer 4) to input/ (layer 5)"
  "sim/x.h|#include <app/Capp.h>|reaches up from sim/"
  "sim/x.cpp|#include \"../world/w.h\"|reaches up from sim/"
  "sim/x.cpp|#include \"w.h\"|is not named from the source root"
  "sim/x.cpp|#  include \"session/s.h\"|reaches up from sim/"
  "world/x.cpp|#include \"app/Capp.h\"|reaches up from world/"
  "input/x.h|#include \"display/d.h\"|reaches up from input/"
  "display/x.cpp|#include \"app/Capp.h\"|reaches up from display/"
  "display/Capp_x.cpp|#include \"session/s.h\"|reaches up from app/"
  "app/x.cpp|#include \"plugin/p.h\"|reaches up from app/"
  "judge/x.cpp|#include \"plugin/p.h\"|reaches across from judge/ to plugin/"
  "car/x.cpp|#include \"judge/j.h\"|reaches across from car/ to judge/"
  "app/x.cpp|#include \"car/c.h\"|reaches up from app/"
  "car/x.cpp|#include \"session/s.h\"|reaches up from car/"
  "record/x.cpp|#include \"session/s.h\"|reaches up from record/"
  "session/x.cpp|#include \"race/a.h\"|reaches up from session/"
  "race/x.cpp|#include \"options/o.h\"|reaches up from race/"
  "env/x.cpp|#include \"python/m.h\"|reaches up from env/"
  "session/x.cpp|#include \"runner/r.h\"|reaches up from session/"
  "session/x.cpp|#include \"design/g.h\"|reaches across from session/ to design/"
  "world/x.cpp|#include \"design/g.h\"|reaches up from world/ (layer 2) to design/ (layer 10)"
  "design/x.cpp|#include \"track/k.h\"|reaches up from design/"
  "track/x.cpp|#include \"python/m.h\"|reaches across from track/ to python/"
  "runner/x.cpp|#include \"window/o.h\"|reaches across from runner/ to window/"
  "python/x.cpp|#include \"runner/r.h\"|reaches across from python/ to runner/"
  "app/main.cpp|#include \"runner/r.h\"|reaches across from window/ to runner/"
  "assets/x.cpp|#include \"tests/support/s.h\"|reaches up from assets/"
  "examples/x.cpp|#include \"assets/t.h\"|reaches across from examples/ to assets/"
  "tests/x_test.cpp|#include \"fuzz/f.h\"|reaches up from tests/"
  "bench/x.cpp|#include \"fuzz/f.h\"|reaches across from bench/ to fuzz/"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 include)
  list(GET fields 2 reason)
  clean_tree(${root})
  fixture_file(${root} ${file} "#include <cmath>" "" "${include}")
  run_check(${root} passed output)
  string(REPLACE "\n  " " " output "${output}")  # CMake wraps its messages
  if(passed)
    list(APPEND failures "${file} with '${include}' was let through")
  elseif(NOT output MATCHES "[^0-9]1 include\\(s\\)" OR NOT output MATCHES "${file}:3: ")
    list(APPEND failures "${file} with '${include}': the message names another fault:\n${output}")
  else()
    string(FIND "${output}" "${reason}" at)
    if(at LESS 0)
      list(APPEND failures "${file} with '${include}': no '${reason}' in:\n${output}")
    endif()
  endif()
endforeach()

# The build: a made-up project wired as the top-level CMakeLists.txt is. It
# builds while the layers hold; a link against them stops its configuring,
# an include against them its build.
set(project ${WORK_DIR}/project)
set(build ${WORK_DIR}/project-build)
file(REMOVE_RECURSE ${project} ${build})
file(WRITE ${project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(layers_fixture LANGUAGES C)
include(${CHECK})
add_include_layers_check(fixture_include_layers)
include_directories(\${CMAKE_SOURCE_DIR})
add_library(fixture_sim STATIC sim/a.c)
add_library(fixture_core STATIC app/b.c world/c.c)
add_library(fixture_runner STATIC runner/r.c)
add_library(fixture_window STATIC window/w.c)
target_link_libraries(fixture_core PUBLIC fixture_sim)
target_link_libraries(fixture_runner PUBLIC fixture_core)
target_link_libraries(fixture_window PUBLIC fixture_core)
if(LINK STREQUAL up)
  target_link_libraries(fixture_sim PRIVATE fixture_core)
elseif(LINK STREQUAL across)
  target_link_libraries(fixture_runner PRIVATE fixture_window)
endif()
")
foreach(source IN ITEMS sim/a app/b world/c runner/r window/w)
  string(REPLACE "/" "_" name ${source})
  file(WRITE ${project}/${source}.h "int ${name}(void);\n")
  file(WRITE ${project}/${source}.c "#include \"${source}.h\"\nint ${name}(void) { return 0; }\n")
endforeach()

function(configure_and_build link passed output)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${build} -DLINK=${link}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(result EQUAL 0)
    set(${passed} TRUE PARENT_SCOPE)
  else()
    set(${passed} FALSE PARENT_SCOPE)
  endif()
  string(REPLACE "\n  " " " out "${out}${err}")
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

configure_and_build(none passed output)
if(NOT passed)
  list(APPEND failures "the made-up project did not build:\n${output}")
endif()
foreach(case IN ITEMS
    "up|fixture_sim (sim/, layer 1) links fixture_core (app/, layer 7)"
    "across|fixture_runner (runner/, layer 14) links fixture_window (window/, layer 14)")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 link)
  list(GET fields 1 reason)
  configure_and_build(${link} passed output)
  string(FIND "${output}" "${reason}" at)
  if(passed OR at LESS 0)
    list(APPEND failures "a link ${link} the layers was not refused with '${reason}':\n${output}")
  endif()
endforeach()
file(WRITE ${project}/sim/a.c "#include \"app/b.h\"\nint sim_a(void) { return 0; }\n")
configure_and_build(none passed output)
string(FIND "${output}" "sim/a.c:1: #include \"app/b.h\": reaches up" at)
if(passed OR at LESS 0)
  list(APPEND failures "an include up the layers did not stop the build:\n${output}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH cases count)
message(STATUS "the clean tree holds, ${count} includes against the layers are refused, "
  "and the build stops at an include or a link against them")
