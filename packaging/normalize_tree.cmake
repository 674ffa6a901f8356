# Run by CPack on its staging tree before it packs: every file and folder
# gets the time of SOURCE_DATE_EPOCH, not the time it was built, and the
# modes a package has whatever the builder's umask (0755 folders and
# programs, 0644 files).
execute_process(COMMAND chmod -R u+rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not set the modes in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
execute_process(
  COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not set the times in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
