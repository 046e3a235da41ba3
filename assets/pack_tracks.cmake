# Zips each track's archive: cmake -DPK3_TOOL=... -DCOMMON_DIR=... -DTRACKS_DIR=...
# -DMEMBERS="a|b|..." -P pack_tracks.cmake
#
# TRACKS_DIR/members/tracks.txt names the tracks; TRACKS_DIR/members/NAME/
# holds each track's own members. Every other member of MEMBERS is the same
# for all tracks and comes from COMMON_DIR (sim.pk3's folder). The archives
# are TRACKS_DIR/NAME.pk3, their members in the order of MEMBERS; their names
# end up in TRACKS_DIR/tracks.txt once all are written.
string(REPLACE "|" ";" members "${MEMBERS}")
file(STRINGS "${TRACKS_DIR}/members/tracks.txt" tracks)
if(NOT tracks)
  message(FATAL_ERROR "pack_tracks: no tracks listed in ${TRACKS_DIR}/members/tracks.txt")
endif()
set(made "")
foreach(track IN LISTS tracks)
  set(dir "${TRACKS_DIR}/members/${track}")
  foreach(member IN LISTS members)
    if(NOT EXISTS "${dir}/${member}")
      file(COPY "${COMMON_DIR}/${member}" DESTINATION "${dir}")
    endif()
  endforeach()
  execute_process(COMMAND "${PK3_TOOL}" "${TRACKS_DIR}/${track}.pk3" "${dir}" ${members}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pack_tracks: cannot pack ${TRACKS_DIR}/${track}.pk3")
  endif()
  string(APPEND made "${track}\n")
endforeach()
file(WRITE "${TRACKS_DIR}/tracks.txt" "${made}")
