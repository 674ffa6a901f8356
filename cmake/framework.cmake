# The shared framework as three static libraries, each source compiled once
# per build tree:
#   velmora_core       the pure computations and file formats; needs neither a
#                      window system nor a GL library (GL's headers give the
#                      extension record its entry-point types)
#   velmora_framework  the GL-facing framework: textures, programs, drawing,
#                      the frame and the scene's shared steps
#   velmora_shell      entry point, main loop, window and context; on its own so
#                      that shell tests can pair it with the fake platform
set(VELMORA_CORE_SOURCES
  framework/geometry/vector3.cpp
  framework/geometry/mesh_files.cpp
  framework/geometry/mesh_prepare.cpp
  framework/geometry/mesh_read.cpp
  framework/geometry/room_vertices.cpp
  framework/gl/extension_detection.cpp
  framework/resources/dib_image.cpp
  framework/resources/regular_file.cpp
  framework/resources/text_file.cpp
  framework/scene/animation.cpp)
add_library(velmora_core STATIC ${VELMORA_CORE_SOURCES})
target_include_directories(velmora_core PUBLIC ${CMAKE_SOURCE_DIR})
# No fused multiply-adds, so the tools' output and what the programs compute
# from the same input come out the same whatever the compiler targets.
target_compile_options(velmora_core PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off>)

file(GLOB VELMORA_FRAMEWORK_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/framework/gl/*.cpp
  ${CMAKE_SOURCE_DIR}/framework/geometry/*.cpp
  ${CMAKE_SOURCE_DIR}/framework/resources/*.cpp
  ${CMAKE_SOURCE_DIR}/framework/scene/*.cpp)
list(TRANSFORM VELMORA_CORE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE VELMORA_CORE_PATHS)
list(REMOVE_ITEM VELMORA_FRAMEWORK_SOURCES ${VELMORA_CORE_PATHS})
add_library(velmora_framework STATIC ${VELMORA_FRAMEWORK_SOURCES})

file(GLOB VELMORA_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/framework/shell/*.cpp)
add_library(velmora_shell STATIC ${VELMORA_SHELL_SOURCES})
target_link_libraries(velmora_shell PUBLIC velmora_platform)

# The frame reads the shell's keys and view size; the shell calls the frame
# and the scene hooks by name, which the program (or a test's fake) brings.
target_link_libraries(velmora_framework PUBLIC velmora_core velmora_shell velmora_platform)
