# Checks the library layers at the symbol level: which outside functions
# each static library's objects call.
#   redeze_sim:  no window (device creation), no dynamic loading, no Capp
#   redeze_core: no dynamic loading (plug-ins are the session's business)
#   redeze_env:  no Python (the environments' C++ is bound by python/_redeze/)
# Run by CTest with -DNM=... -DSIM=... -DCORE=... -DENV=....
function(undefined_symbols library out)
  execute_process(COMMAND ${NM} -u -C ${library} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

function(forbid library symbols pattern what)
  string(REGEX MATCHALL "[^\n]*(${pattern})[^\n]*" hits "${symbols}")
  if(hits)
    list(REMOVE_DUPLICATES hits)
    message(FATAL_ERROR "${library} calls ${what}:\n${hits}")
  endif()
endfunction()

undefined_symbols(${SIM} sim_symbols)
forbid(${SIM} "${sim_symbols}" "createDevice|dlopen|dlsym|LoadLibrary|Capp::" "window, plug-in or application code")
undefined_symbols(${CORE} core_symbols)
forbid(${CORE} "${core_symbols}" "dlopen|dlsym|dladdr|LoadLibrary" "dynamic loading")
undefined_symbols(${ENV} env_symbols)
forbid(${ENV} "${env_symbols}" "Py[A-Z_][A-Za-z_]*|_Py|pybind11::" "Python")
message(STATUS "layers hold")
