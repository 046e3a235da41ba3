# Makes each built-in track's archive with redeze-track:
#   cmake -DTRACK_TOOL=... -DCOMMON_DIR=... -DTRACKS_DIR=... -DDESCRIPTIONS="a.json|b.json" -P build_tracks.cmake
# TRACKS_DIR/NAME.pk3 from each description NAME.json, with the members every
# archive shares from the files of COMMON_DIR. The build stops at the first
# description redeze-track refuses, with its one line.
string(REPLACE "|" ";" descriptions "${DESCRIPTIONS}")
foreach(description IN LISTS descriptions)
  get_filename_component(name "${description}" NAME_WE)
  execute_process(
    COMMAND "${TRACK_TOOL}" build "${description}" --common "${COMMON_DIR}" -o "${TRACKS_DIR}/${name}.pk3"
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "build_tracks: redeze-track cannot make ${TRACKS_DIR}/${name}.pk3 from ${description}")
  endif()
endforeach()
