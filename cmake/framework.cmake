# The shared framework as four static libraries, each source compiled once
# per build tree:
#   velmora_files      opening data files and replacing a file whole, on the
#                      system's own calls (one source per system, chosen here)
#   velmora_core       the pure computations and file formats; needs neither a
#                      window system nor a GL library (GL's headers give the
#                      extension record its entry-point types), and reaches
#                      files only through velmora_files
#   velmora_framework  the GL-facing framework: textures, programs, drawing,
#                      the frame and the scene's shared steps
#   velmora_shell      entry point, main loop, window and context; on its own so
#                      that shell tests can pair it with the fake platform
# Each source is listed with the one library it belongs to.
if(WIN32)
  set(velmora_system_files regular_file_windows replace_file_windows temporary_files_windows)
else()
  set(velmora_system_files regular_file_posix replace_file_posix temporary_files_posix)
endif()
list(TRANSFORM velmora_system_files PREPEND framework/files/)
list(TRANSFORM velmora_system_files APPEND .cpp)
add_library(velmora_files STATIC
  framework/files/temporary_files.cpp
  ${velmora_system_files})
target_include_directories(velmora_files PUBLIC ${CMAKE_SOURCE_DIR})

add_library(velmora_core STATIC
  framework/geometry/vector3.cpp
  framework/geometry/mesh_files.cpp
  framework/geometry/mesh_prepare.cpp
  framework/geometry/room_vertices.cpp
  framework/gl/extension_detection.cpp
  framework/resources/dib_image.cpp
  framework/resources/text_file.cpp
  framework/scene/animation.cpp)
target_include_directories(velmora_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(velmora_core PUBLIC velmora_files)

add_library(velmora_framework STATIC
  framework/geometry/mesh_draw.cpp
  framework/geometry/mesh_load.cpp
  framework/geometry/room.cpp
  framework/gl/gl_extensions.cpp
  framework/gl/scene_steps.cpp
  framework/resources/dib_load.cpp
  framework/resources/fatal_error.cpp
  framework/resources/gpu_program.cpp
  framework/resources/required_extensions.cpp
  framework/resources/texture.cpp
  framework/scene/frame.cpp
  framework/scene/key_overlay.cpp
  framework/scene/scene_setup.cpp)

add_library(velmora_shell STATIC
  framework/shell/app_window.cpp
  framework/shell/main_loop.cpp)
target_link_libraries(velmora_shell PUBLIC velmora_platform)

# The frame reads the shell's keys and view size; the shell calls the frame
# and the scene hooks by name, which the program (or a test's fake) brings.
target_link_libraries(velmora_framework PUBLIC velmora_core velmora_shell velmora_platform)
