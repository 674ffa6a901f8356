# Reads the linker names of the steps that wrapped_steps.cpp calls from its
# object: writes a header that defines FRAME_BENCH_SYMBOL_<name> for each
# (Texture::loadBmp as Texture_loadBmp) and the linker's --wrap options.
#   cmake -DOBJECT=... -DNM=... -DCXXFILT=... -DHEADER=... -DOPTIONS=... -P wrap_names.cmake
execute_process(COMMAND ${NM} -u ${OBJECT} OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wrap_names: ${NM} -u ${OBJECT} failed")
endif()
# Only C++ names: a sanitizer build adds its own C runtime calls.
string(REGEX MATCHALL "_Z[A-Za-z0-9_]+" symbols "${undefined}")
set(header "// Made by the build from wrapped_steps.cpp (wrap_names.cmake).\n#pragma once\n")
set(options "")
foreach(symbol ${symbols})
  execute_process(COMMAND ${CXXFILT} ${symbol} OUTPUT_VARIABLE source_name
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "\\(.*" "" name "${source_name}")
  string(REPLACE "::" "_" name "${name}")
  string(APPEND header "#define FRAME_BENCH_SYMBOL_${name} ${symbol}  // ${source_name}\n")
  string(APPEND options "--wrap=${symbol}\n")
endforeach()
file(WRITE ${HEADER} "${header}")
file(WRITE ${OPTIONS} "${options}")
