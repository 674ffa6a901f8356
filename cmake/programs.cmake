# The programs, each from its folder of the same name. Install, the tests,
# the endurance harness and the frame benchmark build one of theirs for each.
set(VELMORA_PROGRAMS phongdemo dot3demo)

# Each program: its own scene, the shared framework, the platform.
function(velmora_program name)
  file(GLOB scene_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  add_library(${name}_scene OBJECT ${scene_sources})
  target_link_libraries(${name}_scene PUBLIC velmora_platform)

  if(WIN32)
    add_executable(${name} WIN32
      $<TARGET_OBJECTS:${name}_scene> ${CMAKE_SOURCE_DIR}/framework/shell/app_icon.rc)
  else()
    add_executable(${name} $<TARGET_OBJECTS:${name}_scene>)
    target_link_libraries(${name} PRIVATE velmora_entry)
  endif()
  target_link_libraries(${name} PRIVATE velmora_shell velmora_framework velmora_system)
  add_dependencies(${name} velmora_runtime_data)
endfunction()

if(WIN32)
  enable_language(RC)
endif()

add_custom_target(velmora_runtime_data ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_RUN_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data ${VELMORA_RUN_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/programs ${VELMORA_RUN_DIR}/programs
  COMMENT "Laying out the runnable folder")

foreach(program ${VELMORA_PROGRAMS})
  velmora_program(${program})
endforeach()
