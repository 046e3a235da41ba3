# Includes point down the layers: no C or C++ file includes one of our
# headers from a folder of a higher layer, nor from a folder beside it on the
# same layer. The layers, lowest first, and why each sits where it does:
#
#   0  text/ process/ files/ image/ clients/
#                  what includes nothing of ours: exact text in and out
#                  (decimal numbers that do not follow the locale, the
#                  strict JSON reader), the process's stop request (its
#                  signals), the rule for the files a run reads and writes
#                  with the writer of files whole (both or neither), and
#                  PNG files written from pixels; low so that every layer
#                  above may use them; and the remote protocol's clients,
#                  written from its document alone (the C header needs
#                  nothing but libc)
#   1  sim/ archive/ remote/
#                  the car: motion model, animators, lidars, autopilots,
#                  the absolute transformations of its nodes; of ours it
#                  includes only sim/ and the layer below; the libzip
#                  archive reading the engine mounts, which opens its file
#                  by the rule of files/; and the remote protocol:
#                  messages, framing, sockets, pure of the engine (its join
#                  is read by text/'s JSON reader), low so that a plug-in's
#                  isolated host and every program can speak it; side by
#                  side, none includes another
#   2  world/      the track, the STL loader, the grid selector, wall contact,
#                  the centre line, the walls' fingerprint; its track facts
#                  name the beam length of sim/
#   3  sensor/     the sensors beyond the rangefinders (scans, IMU,
#                  odometry, their descriptions and timing): plain values
#                  read off the car's pose and motion and the track's
#                  geometry of world/; the other cars' boxes of sim/, the
#                  JSON reader of text/
#   4  camera/ vehicle/
#                  the on-board cameras' CPU renderer: the track of world/
#                  drawn for a camera that sensor/ describes. And the
#                  vehicles: their description files (the strict JSON of
#                  text/; the sensors' entries of sensor/), the motion
#                  models' parameters of sim/ they fill, the built-in
#                  vehicles; below everything that builds or steps a car
#                  (car/ among them), so that each may take a vehicle as
#                  plain values. Side by side, neither includes the other
#   5  input/      settings, keys, joystick
#   6  display/    cameras, lidar views, gauges, the panel
#   7  app/        the application Capp: Capp.cpp includes input/ and world/,
#                  its operations the folders of their subsystems
#   8  judge/ plugin/ car/
#                  what decides laps, validity and the end of a run and of a
#                  race, on the lap events of app/; the autopilot plug-ins,
#                  on the interface of sim/, above app/ so that the
#                  application never loads a library; and the car as plain
#                  values (its description and state) with its frame step
#                  without the scene graph, on the pure helpers of app/
#                  (command mixing, the lap gate's rule, the lap event) and
#                  the track's shared triangles of world/, which the session
#                  steps and the window only draws; side by side, none
#                  includes another
#   9  record/     the trace, the replay files and their playing back in a
#                  Capp: the frame records of judge/
#  10  session/ design/ fit/
#                  the car stepped by its caller, which judges, records and
#                  drives plug-ins; the tracks as designed (descriptions,
#                  checks, generator, meshes, archives): pure arithmetic on
#                  the track facts of world/, for the sizes of a vehicle of
#                  vehicle/; and vehicles fitted to a car's
#                  log, pure arithmetic on the vehicles of vehicle/ and the
#                  motion models of sim/ (the built-in car's frame smoothing
#                  from app/): what the programs share and the simulator's
#                  own layers never need; side by side, none includes
#                  another
#  11  race/       sessions in lockstep: the race, its grid, its options
#  12  options/    the option reader and every value parser the programs
#                  share: they fill the options of session/ and race/
#  13  env/ server/
#                  the Python environments' C++, with no Python in it: cars,
#                  fleets, the step pool, the race environment, generated
#                  tracks (design/), pictures and the live window; and the
#                  simulator's server for remote cars, which carries a
#                  run's frame records (judge/) to their clients and their
#                  commands back, read by the options of options/
#  14  runner/ window/ python/ track/ vehicle_tool/ host/
#                  the programs (redeze-headless, redeze, the Python module,
#                  redeze-track, redeze-vehicle, redeze-plugin-host), side by
#                  side: none
#                  includes another's headers
#  15  assets/ examples/
#                  the archive generator (the track facts of world/, the
#                  designs of design/) and the example plug-in (the
#                  interface of sim/)
#  16  tests/      may include everything below, assets and examples too
#  17  bench/ fuzz/
#                  may include the tests' support files as well
#
# What the code needs of world/, input/ and display/ is only that they are
# below app/ and above sim/: outside Capp's operations none of them includes
# another. They are ranked world < input < display so that a view may draw
# what the world and the input give it (the lidar views draw the world's
# beams), and never the other way. Two memberships are by file, not by
# folder:
#   - Capp's own operations, the files Capp_*.cpp in app/, input/, world/ and
#     display/, sit in the folder of their subsystem but are Capp's code: they
#     are on app's layer (they include app/Capp.h and what they need).
#   - app/main.cpp is the windowed program: it is on window's layer.
#
# Names: a class that implements one of the engine's interfaces keeps the
# engine's naming style (world/CGridTriangleSelector, an ITriangleSelector;
# world/CLargeBinarySTLMeshFileLoader, an IMeshLoader; archive/
# CLibzipFileArchive, an IFileArchive), so that it reads beside the engine's
# own; every other class is named in ours (Cname, one header and source
# pair named after it; plain functions and structs in snake_case files).
#
# Our headers are named from the source root ("world/track_layout.h"). A
# quoted include found beside the including file counts as the folder it is
# in; any other quoted include is refused, so that no path can slip past the
# check. Angle-bracket includes are the engine's and the system's, unless
# their first folder is one of ours.
#
# The targets' links follow the same order: a target (on the layer of the
# highest of its own sources) links only targets of its folder or of lower
# layers; CMake checks that when it configures (check_link_layers).
#
# The build runs the include check (the target redeze_include_layers, which
# `all` depends on), and CTest runs it with the unit tests. By hand:
#   cmake -DSOURCE_DIR=<tree> [-DSTAMP=<file touched when it holds>] -P tests/include_layers.cmake

cmake_policy(VERSION 3.25)

set(REDEZE_INCLUDE_LAYERS
  "text|process|files|image|clients" "sim|archive|remote" "world" "sensor" "camera|vehicle" "input" "display"
  "app" "judge|plugin|car" "record" "session|design|fit" "race" "options" "env|server"
  "runner|window|python|track|vehicle_tool|host" "assets|examples"
  "tests" "bench|fuzz")
set(REDEZE_INCLUDE_LAYERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# The layer (0 = lowest) of a top folder of the tree; -1 when it has none.
function(include_layer_of folder out)
  set(rank 0)
  foreach(layer IN LISTS REDEZE_INCLUDE_LAYERS)
    string(REPLACE "|" ";" members "${layer}")
    if(folder IN_LIST members)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# Every C and C++ file of the layered folders under root, relative to it.
function(include_layer_files root out)
  set(patterns)
  foreach(layer IN LISTS REDEZE_INCLUDE_LAYERS)
    string(REPLACE "|" ";" members "${layer}")
    foreach(folder IN LISTS members)
      foreach(ext IN ITEMS h hh hpp c cc cpp cxx inl)
        list(APPEND patterns "${root}/${folder}/*.${ext}")
      endforeach()
    endforeach()
  endforeach()
  set(depends)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(depends CONFIGURE_DEPENDS)
  endif()
  file(GLOB_RECURSE files ${depends} RELATIVE "${root}" LIST_DIRECTORIES false ${patterns})
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The folder whose layer a file (relative to the root) is on.
function(include_layer_home file out)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  get_filename_component(name "${file}" NAME)
  if(file STREQUAL "app/main.cpp")
    set(folder window)
  elseif(name MATCHES "^Capp_.*\\.cpp$" AND folder MATCHES "^(app|input|world|display)$")
    set(folder app)
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# The 1-based line of file (relative to root) that holds text.
function(include_layer_line root file text out)
  file(READ "${root}/${file}" content)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks count)
  math(EXPR line "${count} + 1")
  set(${out} ${line} PARENT_SCOPE)
endfunction()

# Checks every file under root; a fatal error listing each include that
# reaches up or across, one per line.
function(check_include_layers root)
  include_layer_files("${root}" files)
  set(faults)
  foreach(file IN LISTS files)
    include_layer_home("${file}" home)
    include_layer_of(${home} home_rank)
    get_filename_component(dir "${file}" DIRECTORY)
    file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "include[ \t]*([<\"])([^>\"]+)[>\"]" _ "${line}")
      set(quote "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_2}")
      set(target)
      set(fault)
      cmake_path(NORMAL_PATH path OUTPUT_VARIABLE rooted)
      string(REGEX MATCH "^[^/]+" folder "${rooted}")
      include_layer_of("${folder}" rank)
      if(quote STREQUAL "\"" AND EXISTS "${root}/${dir}/${path}")
        # Found beside the including file: the folder it is in.
        cmake_path(NORMAL_PATH dir OUTPUT_VARIABLE beside)
        cmake_path(APPEND beside "${path}")
        cmake_path(NORMAL_PATH beside)
        string(REGEX MATCH "^[^/]+" folder "${beside}")
        include_layer_of("${folder}" rank)
        set(target "${beside}")
        if(rank LESS 0)
          set(fault "leaves the layered folders")
        endif()
      elseif(rank GREATER_EQUAL 0)
        set(target "${rooted}")
      elseif(quote STREQUAL "\"")
        set(fault "is not named from the source root (folder/file.h) as our headers are \
(the engine's and the system's headers take <...>)")
      endif()
      if(target AND NOT fault AND NOT folder STREQUAL home)
        if(rank GREATER home_rank)
          set(fault "reaches up from ${home}/ (layer ${home_rank}) to ${folder}/ (layer ${rank})")
        elseif(rank EQUAL home_rank)
          set(fault "reaches across from ${home}/ to ${folder}/ (both on layer ${rank})")
        endif()
      endif()
      if(fault)
        include_layer_line("${root}" "${file}" "${line}" number)
        string(STRIP "${line}" shown)
        list(APPEND faults "${file}:${number}: ${shown}: ${fault}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(LENGTH faults count)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${count} include(s) against the layers "
      "(tests/include_layers.cmake has the order):\n${text}")
  endif()
endfunction()

# A target of `all` that runs the check whenever a C or C++ file of the
# layered folders changes: the build stops at an include against the layers.
# And the same order for the targets' links, checked when CMake configures.
function(add_include_layers_check target)
  include_layer_files(${CMAKE_SOURCE_DIR} files)
  list(TRANSFORM files PREPEND ${CMAKE_SOURCE_DIR}/)
  set(stamp ${CMAKE_BINARY_DIR}/include_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${REDEZE_INCLUDE_LAYERS_SCRIPT}
    DEPENDS ${files} ${REDEZE_INCLUDE_LAYERS_SCRIPT}
    COMMENT "Checking that includes point down the layers"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
  # Once every folder has made its targets.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL check_link_layers)
endfunction()

# The folder of the highest layer among a target's own sources (its layer),
# empty for a target without sources in the layered folders.
function(include_layer_target_home target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(home)
  set(home_rank -1)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${source}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${CMAKE_SOURCE_DIR}")
    include_layer_home("${source}" folder)
    include_layer_of("${folder}" rank)
    if(rank GREATER home_rank)
      set(home ${folder})
      set(home_rank ${rank})
    endif()
  endforeach()
  set(${out} "${home}" PARENT_SCOPE)
endfunction()

# Every target made in dir and the folders below it.
function(include_layer_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    include_layer_targets("${subdir}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries follow the same order: a target links only targets of its
# own folder or of lower layers. A fatal error at configure time otherwise.
function(check_link_layers)
  include_layer_targets("${CMAKE_SOURCE_DIR}" targets)
  set(faults)
  foreach(target IN LISTS targets)
    include_layer_target_home(${target} home)
    if(NOT home)
      continue()
    endif()
    include_layer_of(${home} home_rank)
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(NOT TARGET "${link}")
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      include_layer_target_home(${link} folder)
      include_layer_of("${folder}" rank)
      if(folder AND NOT folder STREQUAL home AND NOT rank LESS home_rank)
        list(APPEND faults "${target} (${home}/, layer ${home_rank}) links ${link} (${folder}/, layer ${rank})")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "targets linking against the layers (tests/include_layers.cmake has the order):\n${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> [-DSTAMP=<file>] -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  check_include_layers("${SOURCE_DIR}")
  if(DEFINED STAMP)
    file(TOUCH "${STAMP}")
  endif()
endif()
