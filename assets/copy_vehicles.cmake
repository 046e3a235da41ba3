# Puts the built-in vehicles beside the programs, each checked first:
#   cmake -DVEHICLE_TOOL=... -DVEHICLES_DIR=... -DFILES="a.json|b.json" -P copy_vehicles.cmake
# VEHICLES_DIR/NAME.json for each file, made anew; the build stops at the
# first file redeze-vehicle refuses, with its lines.
string(REPLACE "|" ";" files "${FILES}")
file(REMOVE_RECURSE "${VEHICLES_DIR}")
file(MAKE_DIRECTORY "${VEHICLES_DIR}")
foreach(file IN LISTS files)
  execute_process(COMMAND "${VEHICLE_TOOL}" check "${file}" RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "copy_vehicles: redeze-vehicle refuses ${file}")
  endif()
  file(COPY "${file}" DESTINATION "${VEHICLES_DIR}")
endforeach()
