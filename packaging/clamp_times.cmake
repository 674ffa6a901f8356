# Run by CPack on its staging tree before it packs: every file and folder
# gets the time of SOURCE_DATE_EPOCH, not the time it was built.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
execute_process(
  COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not set the times in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
