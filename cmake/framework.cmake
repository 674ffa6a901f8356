# The shared framework: the shell on its own (so shell tests can pair it with
# the fake platform), and everything else.
file(GLOB VELMORA_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/framework/shell/*.cpp)
add_library(velmora_shell OBJECT ${VELMORA_SHELL_SOURCES})
target_link_libraries(velmora_shell PUBLIC velmora_platform)

file(GLOB VELMORA_FRAMEWORK_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/framework/gl/*.cpp
  ${CMAKE_SOURCE_DIR}/framework/geometry/*.cpp
  ${CMAKE_SOURCE_DIR}/framework/resources/*.cpp
  ${CMAKE_SOURCE_DIR}/framework/scene/*.cpp)
add_library(velmora_framework OBJECT ${VELMORA_FRAMEWORK_SOURCES})
target_link_libraries(velmora_framework PUBLIC velmora_platform)

# The parts that need neither OpenGL nor a window, for the unit tier and the
# fuzzers: listed by file so that nothing GL-bound slips in.
set(VELMORA_CORE_SOURCES "" CACHE INTERNAL "")
