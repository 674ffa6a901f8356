# The Win32 subset: the system on Windows, our SDL2 layer elsewhere.
#   velmora_platform  its declarations (platform/win32.h) and the GL libraries
#   velmora_system    what implements it: the system's libraries, or velmora_sdl
find_package(OpenGL REQUIRED)

add_library(velmora_platform INTERFACE)
target_include_directories(velmora_platform INTERFACE ${CMAKE_SOURCE_DIR})
add_library(velmora_system INTERFACE)

if(WIN32)
  target_link_libraries(velmora_platform INTERFACE opengl32 glu32 gdi32 user32)
  # No DLL beyond the system's.
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  find_package(SDL2 REQUIRED)
  target_link_libraries(velmora_platform INTERFACE OpenGL::GL OpenGL::GLU)

  # The Win32 calls, one file a concern as in tests/fakes/, over the state
  # they share and the helpers that know SDL, X11 and the file formats.
  add_library(velmora_sdl STATIC
    platform/sdl/clock.cpp
    platform/sdl/dialogs.cpp
    platform/sdl/display.cpp
    platform/sdl/display_connection.cpp
    platform/sdl/gdi_wgl.cpp
    platform/sdl/messages.cpp
    platform/sdl/window.cpp
    platform/sdl/window_class.cpp
    platform/sdl/layer_state.cpp
    platform/sdl/standard_error.cpp
    platform/sdl/ico_decoder.cpp
    platform/sdl/key_map.cpp
    platform/sdl/text_encoding.cpp
    platform/sdl/window_alpha.cpp
    platform/sdl/x11_calls.cpp
    platform/sdl/x11_message_box.cpp
    platform/sdl/x11_mode_restore.cpp
    platform/sdl/x11_window_loss.cpp)
  target_link_libraries(velmora_sdl PUBLIC velmora_platform SDL2::SDL2)
  target_link_libraries(velmora_system INTERFACE velmora_sdl)

  # The icon resource of the Windows build, as the Linux window icon.
  set(VELMORA_ICON_SOURCE ${CMAKE_BINARY_DIR}/generated/app_icon_data.cpp)
  add_custom_command(OUTPUT ${VELMORA_ICON_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/framework/shell/velmora.ico
      -DOUTPUT=${VELMORA_ICON_SOURCE} -DSYMBOL=appIconData
      -P ${CMAKE_SOURCE_DIR}/platform/sdl/embed_file.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/framework/shell/velmora.ico
      ${CMAKE_SOURCE_DIR}/platform/sdl/embed_file.cmake
    COMMENT "Embedding the program icon")
  target_sources(velmora_sdl PRIVATE ${VELMORA_ICON_SOURCE})

  # main() for the programs only: test executables bring their own.
  add_library(velmora_entry OBJECT ${CMAKE_SOURCE_DIR}/platform/sdl/entry.cpp)
  target_link_libraries(velmora_entry PUBLIC velmora_platform)
endif()
