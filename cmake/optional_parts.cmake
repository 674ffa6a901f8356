# Tests, tools and benchmarks each need packages beyond what the programs
# need. Each part is ON, OFF or AUTO. AUTO, the default, builds what this
# machine has the packages for and says in one line what it leaves out, so a
# plain build needs only a compiler, CMake, SDL2, GL and GLU. ON stops the
# configuration when a package is missing: the builds the test run makes ask
# for everything, and must not lose a test quietly.
set(VELMORA_BUILD_TESTS AUTO CACHE STRING "Build the test tiers: ON, OFF or AUTO (where their packages are found)")
set(VELMORA_BUILD_TOOLS AUTO CACHE STRING "Build the asset tools: ON, OFF or AUTO (where their packages are found)")
set(VELMORA_BUILD_BENCH AUTO CACHE STRING "Build the benchmarks: ON, OFF or AUTO (where their packages are found)")
foreach(part TESTS TOOLS BENCH)
  set_property(CACHE VELMORA_BUILD_${part} PROPERTY STRINGS AUTO ON OFF)
endforeach()

# velmora_have(<result> <part option> <what> [<found variable> <package>]...)
# Sets <result> to whether every <found variable> is true. Where one is not,
# an option that is ON stops the configuration naming the missing packages;
# AUTO prints one status line naming them.
function(velmora_have result option what)
  set(missing)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs found package)
    if(NOT ${found})
      list(APPEND missing ${package})
    endif()
  endwhile()
  if(NOT missing)
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  list(JOIN missing ", " names)
  string(TOUPPER "${${option}}" mode)
  if(mode STREQUAL "AUTO")
    message(STATUS "Not building ${what}: ${names} not found")
  else()
    message(FATAL_ERROR "${option} is ${${option}}, but ${what} cannot be built: ${names} "
      "not found. Install what is missing, or configure with -D${option}=AUTO to build without.")
  endif()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# velmora_build_only_with(<part option> <what> [<found variable> <package>]...)
# velmora_have, and where something is missing a return from the list that
# calls it (a macro, so the return is that list's): none of what follows
# there is built.
macro(velmora_build_only_with option what)
  velmora_have(velmora_have_all ${option} "${what}" ${ARGN})
  if(NOT velmora_have_all)
    return()
  endif()
endmacro()
